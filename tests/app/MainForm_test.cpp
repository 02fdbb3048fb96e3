// The main window and the debug window as the user meets them: start-up, the
// start and stop button, a whole job, a batch from the command line, the
// clipboard commands and the help command.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppRig.h"
#include "MainForm.h"
#include "NVKConst.h"
#include "VillageServer.h"

namespace {

QString U8(const char* Text) { return QString::fromUtf8(Text); }

std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The files of the saved village as the engine tests keep them.
std::vector<std::string> SavedVillageFiles() {
  const std::filesystem::path saved = std::string(NAVEKO_TEST_DATA) + "/saved";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(saved))
    if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), saved));
  std::sort(files.begin(), files.end());
  return files;
}

QAction& Command(const TAppRig& Rig, const char* Name) {
  return Control<QAction>(Rig.Main(), Name);
}

// Collects the texts that the status bar shows.
struct TStatusTexts : QObject {
  explicit TStatusTexts(QStatusBar& Bar) {
    connect(&Bar, &QStatusBar::messageChanged, this,
            [this](const QString& Text) { Texts << Text; });
  }
  QStringList Texts;
};

// Calls back whenever a window is shown.
class TShowWatcher : public QObject {
 public:
  explicit TShowWatcher(std::function<void(QWidget&)> OnShow) : FOnShow(std::move(OnShow)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Object, QEvent* Event) override {
    if (Event->type() == QEvent::Show && Object->isWidgetType())
      FOnShow(*static_cast<QWidget*>(Object));
    return false;
  }

 private:
  std::function<void(QWidget&)> FOnShow;
};

// Receives the URLs that the desktop's viewer would open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  void Open(const QUrl& Url) { Urls << Url; }
};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void StartUpStateOfEveryWindow() {
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("B1", "http://127.0.0.1:1/b/") +
                            TProgramFolder::ServerSection("A2", "http://127.0.0.1:1/a/"),
                        12);
    rig.Start();

    TFormMain& main = rig.Main();
    QVERIFY(main.isVisible());
    QCOMPARE(main.windowTitle(), ToQString(AppTitle));
    auto& servers = Control<QComboBox>(main, "ComboServerName");
    QCOMPARE(servers.count(), 2);
    QCOMPARE(servers.itemText(0), "Server B1");
    QCOMPARE(servers.itemText(1), "Server A2");
    QCOMPARE(servers.currentIndex(), 0);
    const std::pair<const char*, QString> mainTexts[] = {
        {"EditVid", "1"},
        {"EditInterval", "12"},
        {"EditURL", ""},
        {"EditVTitle", ""},
        {"EditDownloadingURL", ""},
        {"REditDownloadList", ""},
        {"ButtonExecuteDL", U8("実　行")},
        {"ButtonExit", U8("終　了")},
    };
    for (const auto& [name, text] : mainTexts) QCOMPARE(Text(main, name), text);
    QVERIFY(Control<QLineEdit>(main, "EditURL").isReadOnly());
    QVERIFY(!Control<QWidget>(main, "PanelBottom").isVisible());
    QVERIFY(!Control<QWidget>(main, "SplitterMiddle").isVisible());
    QVERIFY(!rig.Timer().isActive());
    QVERIFY(!Command(rig, "ActEditCut").isEnabled());
    QVERIFY(!Command(rig, "ActEditCopy").isEnabled());
    struct THint {
      QObject* Owner;
      QString Tip, Status;
    };
    const THint hints[] = {
        {&Command(rig, "ActFileExit"), U8("終了"), U8("アプリケーションの終了")},
        {&Control<QWidget>(main, "ButtonExit"), U8("終了"), U8("アプリケーションの終了")},
        {&Control<QAction>(main, "MenuOption"), U8("環境設定を行う"), U8("環境設定を行う")},
        {&servers, U8("ダウンロードしたい村のある霧笛譚サーバ"),
         U8("ダウンロードしたい村のある霧笛譚サーバ")},
    };
    for (const THint& hint : hints) {
      QCOMPARE(hint.Owner->property("toolTip").toString(), hint.Tip);
      QCOMPARE(hint.Owner->property("statusTip").toString(), hint.Status);
    }
    QCOMPARE(Command(rig, "ActHelpShowToC").shortcut(), QKeySequence(Qt::Key_F1));

    QWidget& debug = rig.Debug();
    QVERIFY(!debug.isVisible());
    QCOMPARE(debug.windowTitle(), "Debug Window [Download]");
    QCOMPARE(debug.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    for (const char* name : {"EditVid", "EditTaskID", "EditTurnNo", "EditTaskSubID", "EditPageNo"})
      QCOMPARE(Text(debug, name), name);
    QCOMPARE(Text(debug, "REditHTTPLog"), "");
    QVERIFY(!rig.Option().isVisible());
    QVERIFY(!rig.About().isVisible());

    rig.About().show();
    QCOMPARE(Text(rig.About(), "LabelProductName"), ToQString(AppTitle));
    QCOMPARE(Text(rig.About(), "LabelVersion"), "Version 1.01");
    QVERIFY(!Control<QLabel>(rig.About(), "ProgramIcon").pixmap().isNull());
    QCOMPARE(rig.About().focusWidget(), &Control<QWidget>(rig.About(), "ButtonOK"));
    QVERIFY(rig.Boxes.empty());
  }

  void FirstStartWritesTheSettingsLaterStartsWriteNothing() {
    TAppRig rig;
    const std::string ini = rig.Folder.Dir() + "naveko.ini";
    rig.Start();
    QVERIFY(std::filesystem::exists(ini));
    const std::string written = FileBytes(ini);
    QVERIFY(written.find("[Grobal]") != std::string::npos);
    // Without a server section the list holds the default server alone.
    auto& servers = Control<QComboBox>(rig.Main(), "ComboServerName");
    QCOMPARE(servers.count(), 1);
    QCOMPARE(servers.currentText(), ToQString(DefaultServerName));
    rig.Forms.reset();

    const auto stamp = std::filesystem::last_write_time(ini);
    rig.Start();
    QCOMPARE(FileBytes(ini), written);
    QCOMPARE(std::filesystem::last_write_time(ini), stamp);
    QVERIFY(!std::filesystem::exists(rig.Folder.Dir() + "naveko.bak"));
  }

  void StartWithAVillageNumberThatIsNoInteger_data() {
    QTest::addColumn<QString>("vid");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
  }
  void StartWithAVillageNumberThatIsNoInteger() {
    QFETCH(QString, vid);
    TAppRig rig;
    rig.Start();
    Control<QLineEdit>(rig.Main(), "EditVid").setText(vid);
    rig.PressStart();

    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
    QCOMPARE(rig.Boxes[0].Caption, ToQString(AppTitle));
    QCOMPARE(rig.Boxes[0].Text, U8("'%1' は整数ではありません").arg(vid));
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("中　止"));
    QVERIFY(!rig.Timer().isActive());

    rig.PressStart();
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
    QCOMPARE(rig.Log().last(), U8("ダウンロードを中止しました。"));
    QCOMPARE(rig.Boxes.size(), size_t(1));
  }

  void AWholeJobFromTheButton() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    TStatusTexts status(*rig.Main().statusBar());
    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();

    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("中　止"));
    QCOMPARE(Text(rig.Main(), "EditInterval"), "1");
    QVERIFY(rig.Timer().isActive());
    const std::pair<const char*, QString> counters[] = {{"EditVid", "5"},
                                                        {"EditTaskID", "0"},
                                                        {"EditTurnNo", "0"},
                                                        {"EditTaskSubID", "1"},
                                                        {"EditPageNo", "1"}};
    for (const auto& [name, text] : counters) QCOMPARE(Text(rig.Debug(), name), text);

    // A user looking at the window while the end is reported.
    QString buttonAtEnd;
    rig.OnBox = [&](const TRecordedBox&) { buttonAtEnd = Text(rig.Main(), "ButtonExecuteDL"); };
    rig.RunTicks();

    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Information);
    QCOMPARE(rig.Boxes[0].Caption, U8("情報"));
    QCOMPARE(rig.Boxes[0].Text, U8("ダウンロードを完了しました。"));
    QCOMPARE(buttonAtEnd, U8("実　行"));
    QCOMPARE(rig.Log().last(), U8("ダウンロードを完了しました。"));
    QCOMPARE(Text(rig.Main(), "EditInterval"), "10");
    QCOMPARE(Text(rig.Main(), "REditDownloadList"), "");
    QCOMPARE(server.Requests(), VillageRequestOrder());
    QVERIFY(status.Texts.contains("Connected."));
    // The whole job also leaves the village's manifest and the library's index.
    std::vector<std::string> files = SavedVillageFiles();
    files.insert(files.begin(), "T1/kvr/5/naveko-village.json");
    files.push_back("index.html");
    std::sort(files.begin(), files.end());
    QCOMPARE(rig.Folder.LogFiles(), files);

    // The log was written while the window was hidden; opened, it shows its end.
    Command(rig, "ActionToolShowDebugDL").trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Debug()));
    auto& logBox = Control<QPlainTextEdit>(rig.Debug(), "REditHTTPLog");
    QVERIFY(logBox.verticalScrollBar()->maximum() > 0);
    QVERIFY(logBox.textCursor().atEnd());
    QVERIFY(logBox.viewport()->rect().contains(logBox.cursorRect()));
    const QStringList log = rig.Log();
    rig.Debug().close();
    QVERIFY(!rig.Debug().isVisible());
    QVERIFY(rig.Main().isVisible());
    Command(rig, "ActionToolShowDebugDL").trigger();
    QCOMPARE(rig.Log(), log);
  }

  void ABatchFileOnTheCommandLine() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    const std::string batch = rig.Folder.WriteFile("batch.txt", "T1,5\r\n");

    // What the batch list shows when the main window appears, before the debug window exists.
    QString batchAtShow;
    TShowWatcher watcher([&](QWidget& Window) {
      if (Window.objectName() == "FormMain") batchAtShow = Text(Window, "REditBatchJob");
    });
    rig.Start({batch});

    QCOMPARE(batchAtShow, "!GET T1,5");
    QVERIFY(Control<QWidget>(rig.Main(), "PanelBottom").isVisible());
    QVERIFY(Control<QWidget>(rig.Main(), "SplitterMiddle").isVisible());
    QCOMPARE(Text(rig.Main(), "REditBatchJob"), "");
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("中　止"));
    QCOMPARE(Text(rig.Main(), "EditInterval"), "1");
    QVERIFY(rig.Timer().isActive());

    rig.RunTicks();
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Text, U8("バッチ処理を完了しました。"));
    QCOMPARE(rig.Log().last(), U8("ダウンロードを完了しました。"));
    QCOMPARE(Text(rig.Main(), "EditInterval"), "10");
    QVERIFY(Control<QWidget>(rig.Main(), "PanelBottom").isVisible());
  }

  void AnExitLineClosesTheWindowOnlyAfterStartUp_data() {
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<bool>("openAfterStart");
    QTest::addColumn<bool>("openAtEnd");
    QTest::newRow("during start-up") << QByteArray("!EXIT\n") << true << true;
    QTest::newRow("after a job") << QByteArray("T1,5\n!exit\n") << true << false;
  }
  void AnExitLineClosesTheWindowOnlyAfterStartUp() {
    QFETCH(QByteArray, batch);
    QFETCH(bool, openAfterStart);
    QFETCH(bool, openAtEnd);
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", batch.toStdString())});
    QCOMPARE(rig.Main().isVisible(), openAfterStart);
    rig.RunTicks();
    QCOMPARE(rig.Main().isVisible(), openAtEnd);
    QCOMPARE(rig.Boxes.back().Text, U8("バッチ処理を完了しました。"));
  }

  void WindowCommandsRunDuringStartUp_data() {
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("minimise") << QByteArray("!MINI\n") << true;
    QTest::newRow("minimise and restore, any letter case")
        << QByteArray("!mini\n!Restore\n") << false;
  }
  void WindowCommandsRunDuringStartUp() {
    QFETCH(QByteArray, batch);
    QFETCH(bool, minimized);
    TAppRig rig;
    rig.Start({rig.Folder.WriteFile("batch.txt", batch.toStdString())});
    QVERIFY(rig.Main().isVisible());
    QCOMPARE(rig.Main().isMinimized(), minimized);
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Text, U8("バッチ処理を完了しました。"));
  }

  void TheWindowKeepsPaintingButClosesOnlyAfterARequest() {
    TVillageServer server;
    server.ServeVillage();
    // The client reports progress about once a second while no byte arrives.
    server.OnRequest = [](const std::string& Target) {
      if (Target == "/robots.txt") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    };
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();
    // The close box, pressed while the request runs, takes effect after it.
    QString duringRequest;
    bool openAfterClose = false;
    QTimer::singleShot(0, [&] {
      duringRequest = Text(rig.Main(), "EditDownloadingURL");
      rig.Main().close();
      openAfterClose = rig.Main().isVisible();
    });
    rig.Main().TimerDownloadIntervalTimer();
    QCOMPARE(duringRequest, QString::fromStdString(server.Origin() + "/robots.txt"));
    QVERIFY(openAfterClose);
    QVERIFY(Text(rig.Main(), "EditDownloadingURL").startsWith(U8("[取得完了] ")));
    QVERIFY(!rig.Main().isVisible());
  }

  void ABatchNumberThatIsNoIntegerIsShownAndStartUpGoesOn() {
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", "http://127.0.0.1:1/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,abc\nT1,7\n")});
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Caption, ToQString(AppTitle));
    QCOMPARE(rig.Boxes[0].Text, U8("'abc' は整数ではありません"));
    QVERIFY(rig.Forms->FormOption);
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
    QCOMPARE(Text(rig.Main(), "REditBatchJob"), "T1,7");
  }

  void StoppingABatchEmptiesTheList() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,5\nT1,5\n")});
    QCOMPARE(Text(rig.Main(), "REditBatchJob"), "T1,5");

    rig.PressStart();
    QCOMPARE(Text(rig.Main(), "REditBatchJob"), "");
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
    QCOMPARE(rig.Log().last(), U8("ダウンロードを中止しました。"));
    QCOMPARE(rig.RunTicks(), 0);
    QVERIFY(server.Requests().empty());
    QVERIFY(rig.Boxes.empty());
  }

  void ClipboardCommandsActOnlyWhereTheyCan() {
    TAppRig rig;
    rig.Start();
    QApplication::clipboard()->clear();
    auto& vid = Control<QLineEdit>(rig.Main(), "EditVid");
    auto& url = Control<QLineEdit>(rig.Main(), "EditURL");
    url.setText("http://example/");
    struct TCase {
      QLineEdit* Target;
      bool Select;
      bool Cut, Copy, Paste;
    };
    rig.Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Main()));
    const TCase cases[] = {
        {&vid, false, false, false, false},
        {&vid, true, true, true, false},
        {&url, true, false, true, false},
    };
    for (const TCase& c : cases) {
      c.Target->setFocus();
      if (c.Select)
        c.Target->selectAll();
      else
        c.Target->deselect();
      QCOMPARE(Command(rig, "ActEditCut").isEnabled(), c.Cut);
      QCOMPARE(Command(rig, "ActEditCopy").isEnabled(), c.Copy);
      QCOMPARE(Command(rig, "ActEditPaste").isEnabled(), c.Paste);
      QCOMPARE(Control<QAction>(rig.Main(), "MenuEditCut").isEnabled(), c.Cut);
    }

    vid.setFocus();
    vid.selectAll();
    Command(rig, "ActEditCut").trigger();
    QCOMPARE(QApplication::clipboard()->text(), "1");
    QCOMPARE(vid.text(), "");
    QVERIFY(Command(rig, "ActEditPaste").isEnabled());
    Control<QAction>(rig.Main(), "MenuEditPaste").trigger();
    QCOMPARE(vid.text(), "1");
    url.setFocus();
    QVERIFY(!Command(rig, "ActEditPaste").isEnabled());
  }

  void HelpOpensTheHelpFileOrSaysThereIsNone() {
    TAppRig rig;
    rig.Start();
    TUrlRecorder viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "Open");
    QAction& help = Command(rig, "ActHelpShowToC");

    help.trigger();
    QVERIFY(viewer.Urls.isEmpty());
    QVERIFY(rig.Main().statusBar()->currentMessage().contains("naveko.chm"));

    const std::string chm = rig.Folder.WriteFile("naveko.chm", "help");
    help.trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(viewer.Urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(chm))});
  }
};

QTEST_MAIN(MainFormTest)
#include "MainForm_test.moc"
