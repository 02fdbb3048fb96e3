// The server dialog (ツール → サーバの設定...): the servers added, edited, removed and moved
// in the window, refused input with its message, the file after OK, a running job, and the
// dialog at a desktop's font sizes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "AppRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "app/MainForm.h"
#include "config/NVKTextCodec.h"

namespace {

// With dialogs nested, Qt reports the innermost modal one, so the same call finds the list and
// later the editor on top of it. With none open the whole test program aborts, since there is
// nothing to return a reference to.
QDialog& ModalDialog() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog) qFatal("no dialog is open");
  return *dialog;
}

// Act runs on the next dialog, once it is open and waits for the user.
void OnNextDialog(std::function<void(QDialog&)> Act) {
  // The zero timer fires when an event loop next runs, which is the dialog's own loop once it
  // opens. Call this before the click or trigger that opens the dialog, because that call blocks
  // until the dialog has closed.
  QTimer::singleShot(0, [Act = std::move(Act)] { Act(ModalDialog()); });
}

void Click(QWidget& Window, const char* Name) {
  QTest::mouseClick(&Control<QPushButton>(Window, Name), Qt::LeftButton);
}

// Rows count from 0 in the order shown at that moment, so a row number changes its meaning after a
// move or a removal.
void Select(QDialog& List, int Row) {
  auto& servers = Control<QTreeWidget>(List, "ListServers");
  servers.setCurrentItem(servers.topLevelItem(Row));
}

using TFields = std::vector<std::pair<const char*, QString>>;

// The editor opened by the list's button ButtonName, filled in and submitted.
void EditWith(QDialog& List, const char* ButtonName, const TFields& Fields, int FilterLayout = -1) {
  // The fields are captured by copy because the function runs later, from the timer. It needs
  // input the editor accepts: refused input leaves the editor open, and the click below would not
  // return.
  OnNextDialog([Fields, FilterLayout](QDialog& Editor) {
    for (const auto& [name, text] : Fields) Control<QLineEdit>(Editor, name).setText(text);
    // The default of -1 leaves the combo box at whatever the editor put there.
    if (FilterLayout >= 0)
      Control<QComboBox>(Editor, "ComboFilterLayout").setCurrentIndex(FilterLayout);
    Click(Editor, "ButtonSubmit");
  });
  // This returns after the editor has closed, so a caller can read the list's rows right away.
  Click(List, ButtonName);
}

QStringList Rows(QDialog& List) {
  QStringList rows;
  auto& servers = Control<QTreeWidget>(List, "ListServers");
  for (int i = 0; i < servers.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = servers.topLevelItem(i);
    rows << item->text(0) + " " + item->text(1) + " " + item->text(2);
  }
  return rows;
}

QStringList ComboItems(TAppRig& Rig) {
  QStringList items;
  auto& combo = Control<QComboBox>(Rig.Main(), "ComboServerName");
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

// The order of the keys matters, since whole files are compared byte for byte. This constant must
// also stay above ThreeServers, which uses it while it is being initialised.
const std::string Formats =
    "FilterLayout=0\r\nQueryVid=\"vid=%d\"\r\nQueryTurn=\"turn=%d\"\r\n"
    "QueryPageNo=\"move=page&pageno=%d\"\r\nQueryRow=\"row=%d\"\r\n";

// Name is given in UTF-8 and stored as CP932, while the other parts go in unchanged. Rest replaces
// the default format lines entirely, so a caller that wants an extra key passes Formats plus that
// key.
std::string Section(const std::string& ID, const std::string& Name, const std::string& URL,
                    const std::string& Rest = Formats) {
  return "[Server_" + ID + "]\r\nServerName=\"" + UTF8ToCP932(Name) + "\"\r\nURL=\"" + URL +
         "\"\r\n" + Rest;
}

// naveko.ini with [Grobal] as Save writes it, so that only the servers change.
std::string IniBytes(const TProgramFolder& Folder, const std::string& Servers) {
  // The comment line at the top is there to be kept: it must still be the first line after the
  // dialog has saved.
  return "; my servers\r\n[Grobal]\r\nVersion=1\r\nLogPath=\"" + Folder.LogDir() +
         "\"\r\nDownloadInterval=10\r\nProxyEnabled=0\r\nProxyAddress=\"\"\r\nProxyPort=0\r\n"
         "ProxyUserName=\"\"\r\nProxyPassword=\"\"\r\nCompleteArchive=1\r\n" +
         Servers;
}

// The foreign section between A and B and the extra key in B belong to no field of the editor.
// They show whether saving keeps what the dialog does not know.
const std::string ThreeServers =
    Section("A", "Alpha", "http://a.test/kvr/") + "[Other]\r\nKey=kept\r\n" +
    Section("B", "Beta", "http://b.test/kvr/", Formats + "Memo=own\r\n") +
    Section("C", "Gamma", "http://c.test/kvr/");

}  // namespace

// Each dialog runs its own event loop inside the trigger or click that opens it. The steps for a
// dialog are therefore queued beforehand, every queued function closes its dialog at the end, and
// most checks follow once the trigger has returned.
class ServerFormTest : public QObject {
  Q_OBJECT

 private slots:
  void AddEditRemoveReorderAndTheFileAfterOK() {
    TAppRig rig;
    rig.Folder.WriteFile("naveko.ini", IniBytes(rig.Folder, ThreeServers));
    rig.Start();
    QCOMPARE(ComboItems(rig), QStringList({"A: Alpha", "B: Beta", "C: Gamma"}));
    QStringList shown;
    OnNextDialog([&](QDialog& list) {
      // The rows are collected twice, before and after the changes, so the comparison below sees
      // three old rows followed by three new ones.
      shown = Rows(list);
      Select(list, 1);
      // A new ID renames the section where it stands: its own key stays with it.
      EditWith(list, "ButtonEdit", {{"EditID", "B2"}, {"EditServerName", U8("霧笛譚 B")}}, 2);
      // The list is now A, B2, C. Moving row 2 up gives A, C, B2, and deleting row 0 leaves C, B2,
      // to which the new server D is appended.
      Select(list, 2);
      Click(list, "ButtonUp");
      Select(list, 0);
      Click(list, "ButtonDelete");
      // The formats not filled in here keep what the editor offers for a new server. In the
      // expected file only QueryTurn of D differs from Formats.
      EditWith(list, "ButtonAdd",
               {{"EditID", "D"},
                {"EditServerName", "Delta"},
                {"EditURL", "https://d.test/cgi"},
                {"EditQueryTurn", "t=%d"}});
      shown += Rows(list);
      Click(list, "ButtonSubmit");
    });
    Control<QAction>(rig.Main(), "ActToolServers").trigger();

    QCOMPARE(shown,
             QStringList({"A Alpha http://a.test/kvr/", "B Beta http://b.test/kvr/",
                          "C Gamma http://c.test/kvr/", "C Gamma http://c.test/kvr/",
                          U8("B2 霧笛譚 B http://b.test/kvr/"), "D Delta https://d.test/cgi"}));
    QVERIFY(rig.Boxes.empty());
    // With A gone, the foreign section comes first, and the servers follow in the order of the
    // list. The extra key has moved along with its renamed section.
    QCOMPARE(
        ReadFile(rig.Folder.Dir() + "naveko.ini"),
        IniBytes(rig.Folder,
                 "[Other]\r\nKey=kept\r\n" + Section("C", "Gamma", "http://c.test/kvr/") +
                     Section("B2", "霧笛譚 B", "http://b.test/kvr/",
                             "FilterLayout=2\r\nQueryVid=\"vid=%d\"\r\nQueryTurn=\"turn=%d\"\r\n"
                             "QueryPageNo=\"move=page&pageno=%d\"\r\nQueryRow=\"row=%d\"\r\n"
                             "Memo=own\r\n") +
                     Section("D", "Delta", "https://d.test/cgi",
                             "FilterLayout=0\r\nQueryVid=\"vid=%d\"\r\nQueryTurn=\"t=%d\"\r\n"
                             "QueryPageNo=\"move=page&pageno=%d\"\r\nQueryRow=\"row=%d\"\r\n")));
    // The main window's list follows at once.
    QCOMPARE(ComboItems(rig), QStringList({"C: Gamma", U8("B2: 霧笛譚 B"), "D: Delta"}));
  }

  void RefusedInputIsSaidAndTheEditorStaysOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no ID") << "EditID"
                           << "" << U8("サーバの ID を入力してください。");
    QTest::newRow("ID ..") << "EditID"
                           << ".." << U8("サーバの ID に「.」と「..」は使えません。");
    QTest::newRow("ID with a slash")
        << "EditID"
        << "a/b" << U8("サーバの ID に「/」「\\」「,」「]」、前後の空白、制御文字は使えません。");
    // A is already in ThreeServers, while the ID that the test fills in first, N, is free.
    QTest::newRow("ID taken") << "EditID"
                              << "A" << U8("ID が A のサーバはすでにあります。");
    QTest::newRow("no name") << "EditServerName"
                             << "" << U8("サーバ名 (ServerName) を入力してください。");
    QTest::newRow("a name CP932 cannot hold")
        << "EditServerName" << U8("Ελληνικά 😀")
        << U8("ServerName に Shift_JIS (CP932) で書けない文字があります。");
    QTest::newRow("no web address")
        << "EditURL"
        << "ftp://a.test/"
        << U8("URL には http:// か https:// で始まり、ホスト名を含むアドレスを入力してください。");
    // The message quotes the turn, page and row formats joined with "&", not just the field that
    // was typed, so the expected text holds the default page and row parts after "turn=%s".
    QTest::newRow("a format that would stop a job")
        << "EditQueryTurn"
        << "turn=%s"
        << U8("書式 'turn=%s&move=page&pageno=%d&row=%d' が無効か、または引数と互換性がありません");
  }
  void RefusedInputIsSaidAndTheEditorStaysOpen() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TAppRig rig;
    const std::string ini = IniBytes(rig.Folder, ThreeServers);
    rig.Folder.WriteFile("naveko.ini", ini);
    rig.Start();
    bool editorOpenAfterOK = false;
    OnNextDialog([&](QDialog& list) {
      OnNextDialog([&](QDialog& editor) {
        const TFields valid = {
            {"EditID", "N"}, {"EditServerName", "n"}, {"EditURL", "http://n.test/"}};
        // All three fields get valid values first and then one is overwritten, so there is just
        // one reason to refuse the input. A row for a format leaves these three valid.
        for (const auto& [name, value] : valid) Control<QLineEdit>(editor, name).setText(value);
        Control<QLineEdit>(editor, field.toLatin1().constData()).setText(text);
        Click(editor, "ButtonSubmit");
        // This has to be read between the two clicks, because Cancel closes the editor. The flag
        // is checked after both dialogs are gone.
        editorOpenAfterOK = editor.isVisible();
        Click(editor, "ButtonCancel");
      });
      Click(list, "ButtonAdd");
      // The refused server has not slipped into the list, which still has the three it opened
      // with.
      QCOMPARE(Rows(list).size(), 3);
      Click(list, "ButtonCancel");
    });
    Control<QAction>(rig.Main(), "ActToolServers").trigger();

    QVERIFY(editorOpenAfterOK);
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
    QCOMPARE(rig.Boxes[0].Text, message);
    QCOMPARE(ReadFile(rig.Folder.Dir() + "naveko.ini"), ini);
  }

  // The job keeps the record it started with; the next job takes the edited one.
  void ARunningJobKeepsItsServerRecord() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();
    // These ticks get the job under way before the server is edited. The ticks after the dialog
    // carry it on to its completion message.
    rig.RunTicks(3);
    OnNextDialog([&](QDialog& list) {
      // No row is selected here: the edit goes to the list's current row on opening, and this
      // settings file has a single server.
      EditWith(list, "ButtonEdit",
               {{"EditServerName", "Renamed"}, {"EditURL", "http://127.0.0.1:1/gone/"}});
      Click(list, "ButtonSubmit");
    });
    Control<QAction>(rig.Main(), "ActToolServers").trigger();
    // The plain program lists the names alone.
    QCOMPARE(ComboItems(rig), QStringList({"Renamed"}));
    rig.RunTicks();

    QCOMPARE(rig.Boxes.back().Text, U8("ダウンロードを完了しました。"));
    // The new address does not lead to the test server, so a job that picked it up halfway would
    // leave requests missing here and files missing below.
    QCOMPARE(server.Requests(), VillageRequestOrder());
    QCOMPARE(rig.Folder.LogFiles(), WholeVillageFiles());
    // The edit did reach the file, so the job finished with its old record although a new one had
    // been saved.
    QVERIFY(ReadFile(rig.Folder.Dir() + "naveko.ini").find("http://127.0.0.1:1/gone/") !=
            std::string::npos);
  }

  // At the fonts a desktop uses nothing is cut off and nothing overlaps. With
  // NAVEKO_SCREENSHOTS set to a folder, each dialog is saved there as a PNG.
  void TheDialogsFitAtADesktopsFontSizes_data() {
    QTest::addColumn<int>("pointSize");
    for (int points : {9, 11, 14}) QTest::addRow("%d pt", points) << points;
  }
  void TheDialogsFitAtADesktopsFontSizes() {
    QFETCH(int, pointSize);
    // The font is declared before the rig so that it is set when the windows are built. Locals are
    // destroyed in reverse order, so it also outlasts them.
    TFontSize font(pointSize);
    TAppRig rig;
    // A server with a longer name and address joins the usual three, as the first row, to give the
    // layout more to hold.
    rig.Folder.WriteFile("naveko.ini", IniBytes(rig.Folder, Section("HN", "ほの開発室テストサーバ",
                                                                    "http://127.0.0.1:18461/kvr/") +
                                                                ThreeServers));
    rig.Start();
    // An unset variable gives an empty string, and then no picture is taken.
    const QString shots = qEnvironmentVariable("NAVEKO_SCREENSHOTS");
    // A failed QVERIFY in here leaves only this lambda. The test is marked as failed, but the
    // callers still go on to cancel their dialogs, so the trigger returns.
    const auto check = [&](QDialog& Dialog, const QString& Name) {
      // Positions and sizes are settled only once the window is on screen, so the layout is
      // measured after this wait. At 9 points the list's picture would be named
      // server-list-9pt.png.
      QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
      VerifyLayout(Dialog);
      if (!shots.isEmpty())
        QVERIFY(Dialog.grab().save(
            QDir(shots).filePath(QString("%1-%2pt.png").arg(Name).arg(pointSize))));
    };
    OnNextDialog([&](QDialog& list) {
      check(list, "server-list");
      OnNextDialog([&](QDialog& editor) {
        check(editor, "server-edit");
        Click(editor, "ButtonCancel");
      });
      // This click returns when the editor has been checked and cancelled. Only then is the list
      // cancelled too, which ends the trigger below.
      Click(list, "ButtonEdit");
      Click(list, "ButtonCancel");
    });
    Control<QAction>(rig.Main(), "ActToolServers").trigger();
  }
};

QTEST_MAIN(ServerFormTest)
#include "ServerForm_test.moc"
