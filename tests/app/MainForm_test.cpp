// The main window and the debug window as the user meets them: start-up, the
// start and stop button, a whole job, a batch from the command line, the
// clipboard commands and the help command.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppRig.h"
#include "RequestStall.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "app/MainForm.h"
#include "app/NVKAppUtils.h"
#include "app/NVKApplication.h"
#include "config/NVKConst.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

QAction& Command(const TAppRig& Rig, const char* Name) {
  return Control<QAction>(Rig.Main(), Name);
}

// Collects the texts that the status bar shows.
struct TStatusTexts : QObject {
  // With this as the context object the connection ends together with the collector. A cleared
  // status bar also emits messageChanged, so Texts may hold empty strings.
  explicit TStatusTexts(QStatusBar& Bar) {
    connect(&Bar, &QStatusBar::messageChanged, this,
            [this](const QString& Text) { Texts << Text; });
  }
  QStringList Texts;
};

// Calls back whenever a window is shown.
class TShowWatcher : public QObject {
 public:
  // A filter on the application object sees the events of every widget, also of windows that do
  // not exist yet. The watcher therefore has to be built before the windows whose showing it is to
  // catch.
  explicit TShowWatcher(std::function<void(QWidget&)> OnShow) : FOnShow(std::move(OnShow)) {
    qApp->installEventFilter(this);
  }

 protected:
  // Child widgets receive Show events too, so the callback has to pick its window, for example by
  // object name. It runs before the widget handles the event, and the result false lets the event
  // go on to the widget.
  bool eventFilter(QObject* Object, QEvent* Event) override {
    if (Event->type() == QEvent::Show && Object->isWidgetType())
      FOnShow(*static_cast<QWidget*>(Object));
    return false;
  }

 private:
  std::function<void(QWidget&)> FOnShow;
};

// The first asset of village 5 that a job fetches into a file.
std::string FirstAssetTarget() {
  // The request order decides, so the result is the first file of this kind that a job reaches. No
  // return follows the loop, because qFatal does not come back.
  for (const std::string& target : VillageRequestOrder())
    if (target.find(".png") != std::string::npos || target.find(".css") != std::string::npos)
      return target;
  qFatal("village 5 has no asset");
}

QStringList LogFileList(const TAppRig& Rig) {
  QStringList files;
  for (const std::string& file : Rig.Folder.LogFiles()) files << QString::fromStdString(file);
  return files;
}

// The local name of a stalled target inside the server's folder.
std::string StalledFile(const QString& Target) { return "T1" + Target.toStdString(); }

}  // namespace

// Tests that need windows build a TAppRig of their own. Start opens the program, PressStart uses
// the start and stop button, RunTicks drives the download clock, and Boxes holds the message boxes
// that would otherwise wait for a user. A slot ending in _data supplies the rows for the test of
// the same name.
class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void StartUpStateOfEveryWindow() {
    TAppRig rig;
    // B1 stands before A2 on purpose: the list has to keep the order of the file, and a sorted
    // list would fail the checks below. The interval 12 differs from the 10 seen in other tests,
    // so the value in the window must come from this file.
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
    // Actions and widgets share no base class but QObject, yet both have the properties toolTip
    // and statusTip. Reading them by property name lets one loop check both kinds.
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
    // Until a job runs, each of these fields shows its own object name as its text;
    // AWholeJobFromTheButton checks the numbers that replace them.
    for (const char* name : {"EditVid", "EditTaskID", "EditTurnNo", "EditTaskSubID", "EditPageNo"})
      QCOMPARE(Text(debug, name), name);
    QCOMPARE(Text(debug, "REditHTTPLog"), "");
    QVERIFY(!rig.Option().isVisible());
    QVERIFY(!rig.About().isVisible());

    rig.About().show();
    QCOMPARE(Text(rig.About(), "LabelProductName"), ToQString(AppTitle));
    QCOMPARE(Text(rig.About(), "LabelVersion"), "Version 1.01");
    QVERIFY(!Control<QLabel>(rig.About(), "ProgramIcon").pixmap().isNull());
    // focusWidget gives the child that has or would get the focus inside this window, so the check
    // holds even if the desktop has not activated the about box.
    QCOMPARE(rig.About().focusWidget(), &Control<QWidget>(rig.About(), "ButtonOK"));
    QVERIFY(rig.Boxes.empty());
  }

  // The launcher and the window find each other: the desktop entry's file name is the
  // Wayland app ID, its StartupWMClass the window's class on X11.
  void TheWindowNamesItsDesktopEntry() {
    // QTEST_MAIN builds a plain QApplication, so the names compared below have to be set here
    // first.
    SetDesktopIdentity();
    QString wmClass;
    QFile entry(NAVEKO_DESKTOP_ENTRY);
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // The value is what follows the first "=": in "StartupWMClass=abc" that sign is at index 14,
    // and mid(15) gives "abc". If the entry has no such line, wmClass stays empty and the
    // comparison with the application's name fails.
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n'))
      if (line.startsWith("StartupWMClass=")) wmClass = line.mid(line.indexOf('=') + 1);
    QCOMPARE(wmClass, QCoreApplication::applicationName());
    // desktopFileName is kept without a suffix, as Qt expects it, so ".desktop" is added for the
    // comparison with the real file.
    QCOMPARE(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry).fileName());
  }

  // The next start opens the window as the last one left it; naveko.ini is not touched.
  void TheWindowsSizeAndPlaceAreKeptBetweenRuns() {
    TAppRig rig;
    rig.Start();
    // Read after Start, because the first start writes this file itself. The comparison below then
    // covers only what resizing, moving and closing do.
    const std::string ini = ReadFile(rig.Folder.Dir() + "naveko.ini");
    // Size and place are changed from what the first start chose; otherwise a second start that
    // restored nothing could pass as well.
    const QSize size = rig.Main().size() + QSize(80, 40);
    rig.Main().resize(size);
    rig.Main().move(30, 40);
    QVERIFY(rig.Main().close());
    QVERIFY(std::filesystem::exists(rig.Folder.Dir() + "naveko-window.ini"));
    QCOMPARE(ReadFile(rig.Folder.Dir() + "naveko.ini"), ini);
    // Destroys the windows but keeps the program folder, so the next Start builds new ones that
    // can know the old geometry only from the file.
    rig.Forms.reset();

    rig.Start();
    QCOMPARE(rig.Main().size(), size);
    QCOMPARE(rig.Main().pos(), QPoint(30, 40));
  }

  // The debug window opens beside the main window where the screen has room.
  void TheDebugWindowsPlaceBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at");  // (-1, -1): no room
    // The debug window measures 400 x 300 in all rows. The main window ends at x = 0 + 500 = 500,
    // and 500 + 400 = 900 fits into 1920, so the right side is taken at the same height.
    QTest::newRow("at its right") << QRect(0, 50, 500, 400) << QRect(0, 0, 1920, 1080)
                                  << QPoint(500, 50);
    // On the right it would end at 1400 + 500 + 400 = 2300, beyond 1920. The left side has room,
    // which gives x = 1400 - 400 = 1000.
    QTest::newRow("at its left") << QRect(1400, 50, 500, 400) << QRect(0, 0, 1920, 1080)
                                 << QPoint(1000, 50);
    // Level with the main window it would end at 900 + 300 = 1200, below the screen's 1080, so it
    // is moved up to y = 1080 - 300 = 780.
    QTest::newRow("level with it as far as the screen allows")
        << QRect(0, 900, 500, 150) << QRect(0, 0, 1920, 1080) << QPoint(500, 780);
    // The screen's own origin counts, not zero: the right edge is 1920 + 1280 = 3200, and 1920 +
    // 500 + 400 = 2820 stays within it.
    QTest::newRow("a second screen")
        << QRect(1920, 0, 500, 400) << QRect(1920, 0, 1280, 1024) << QPoint(2420, 0);
    // The right side would end at 100 + 500 + 400 = 1000, beyond 800, and the left side would
    // begin at 100 - 400 = -300. Neither fits, so there is no place at all.
    QTest::newRow("no room") << QRect(100, 0, 500, 400) << QRect(0, 0, 800, 600) << QPoint(-1, -1);
  }
  void TheDebugWindowsPlaceBesideTheMainWindow() {
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    // An empty result is turned into (-1, -1), which none of the other rows expects, so one
    // comparison serves both outcomes.
    const std::optional<QPoint> place = PlaceBeside(main, QSize(400, 300), screen);
    QCOMPARE(place.value_or(QPoint(-1, -1)), at);
  }

  void FirstStartWritesTheSettingsLaterStartsWriteNothing() {
    TAppRig rig;
    const std::string ini = rig.Folder.Dir() + "naveko.ini";
    rig.Start();
    QVERIFY(std::filesystem::exists(ini));
    const std::string written = ReadFile(ini);
    QVERIFY(written.find("[Grobal]") != std::string::npos);
    // Without a server section the list holds the default server alone.
    auto& servers = Control<QComboBox>(rig.Main(), "ComboServerName");
    QCOMPARE(servers.count(), 1);
    // The complete archive, the default, shows the ID that batch lines name beside the name.
    QCOMPARE(servers.currentText(), "HN: " + ToQString(DefaultServerName));
    rig.Forms.reset();

    // Taken after the first windows are gone, so anything they write while closing is already
    // included. The time stamp reveals a rewrite with identical bytes, which comparing the
    // contents would miss.
    const auto stamp = std::filesystem::last_write_time(ini);
    rig.Start();
    QCOMPARE(ReadFile(ini), written);
    QCOMPARE(std::filesystem::last_write_time(ini), stamp);
    QVERIFY(!std::filesystem::exists(rig.Folder.Dir() + "naveko.bak"));
  }

  // A village number that starts no job: no integer, or (complete archive) below 1.
  void StartWithAVillageNumberThatStartsNoJob_data() {
    QTest::addColumn<QString>("vid");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("box");  // empty: the job starts
    const QString belowOne = U8("村番号は 1 以上の整数で指定してください。");
    // The rows "letters" and "empty" cover both kinds of archive, since the check for an integer
    // applies to either. The lower limit of 1 belongs to the complete archive alone: the same "0"
    // starts a job in the last row.
    QTest::newRow("letters") << "abc" << true << U8("'abc' は整数ではありません");
    QTest::newRow("empty") << "" << false << U8("'' は整数ではありません");
    QTest::newRow("0, complete archive") << "0" << true << belowOne;
    QTest::newRow("-3, complete archive") << "-3" << true << belowOne;
    QTest::newRow("0, plain archive") << "0" << false << "";
  }
  void StartWithAVillageNumberThatStartsNoJob() {
    QFETCH(QString, vid);
    QFETCH(bool, complete);
    QFETCH(QString, box);
    TAppRig rig;
    rig.WriteIni("http://127.0.0.1:1/kvr/", complete);
    rig.Start();
    Control<QLineEdit>(rig.Main(), "EditVid").setText(vid);
    rig.PressStart();

    // The plain archive takes 0 as a village number. The job is only started here; no tick is run,
    // so the row does not depend on the address answering.
    if (box.isEmpty()) {
      QVERIFY(rig.Boxes.empty());
      QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("中　止"));
      QVERIFY(rig.Timer().isActive());
      return;
    }
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
    QCOMPARE(rig.Boxes[0].Caption, ToQString(AppTitle));
    QCOMPARE(rig.Boxes[0].Text, box);
    // Nothing started, so the window is ready again and nothing was stopped.
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
    QVERIFY(Control<QWidget>(rig.Main(), "EditVid").isEnabled());
    QVERIFY(Control<QWidget>(rig.Main(), "ComboServerName").isEnabled());
    QVERIFY(!rig.Timer().isActive());
    // A refused start is no stopped job, so not even the line about stopping may appear in the
    // log.
    QVERIFY(rig.Log().isEmpty());
  }

  void AWholeJobFromTheButton() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    // Connected before the button is pressed, because a status message may be replaced by the next
    // one, and currentMessage would show just the last.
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
    for (const auto& [name, text] : counters) {
      QCOMPARE(Text(rig.Debug(), name), text);
      // Position 0 means that a field shows the beginning of its text, also where the text is
      // wider than the field.
      QCOMPARE(Control<QLineEdit>(rig.Debug(), name).cursorPosition(), 0);
    }

    // A user looking at the window while the end is reported.
    QString buttonAtEnd;
    // The callback reads the button at the moment the box is reported, not after the run. The
    // window must be back in its ready state before the user is told of the end.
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
    // The whole sequence is compared, so a missing, repeated or reordered request fails the test
    // just as an extra one does.
    QCOMPARE(server.Requests(), VillageRequestOrder());
    QVERIFY(status.Texts.contains("Connected."));
    QCOMPARE(rig.Folder.LogFiles(), WholeVillageFiles());
    // A long address shows its start: the scheme, the host and the "[取得完了] " mark.
    for (const char* name : {"EditURL", "EditDownloadingURL", "EditVTitle"})
      QCOMPARE(Control<QLineEdit>(rig.Main(), name).cursorPosition(), 0);

    // The log was written while the window was hidden; opened, it shows its end.
    Command(rig, "ActionToolShowDebugDL").trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Debug()));
    auto& logBox = Control<QPlainTextEdit>(rig.Debug(), "REditHTTPLog");
    // Shows first that the log is longer than the view. If all of it fitted, the next two checks
    // would hold without any scrolling.
    QVERIFY(logBox.verticalScrollBar()->maximum() > 0);
    QVERIFY(logBox.textCursor().atEnd());
    QVERIFY(logBox.viewport()->rect().contains(logBox.cursorRect()));
    // Closing the debug window only hides it: the main window stays open, and the log is the same
    // when the window is opened again.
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
    // Set up before Start, because the main window is shown inside Start and the list has changed
    // by the time Start returns: "!GET T1,5" is in it at the show event, and nothing is left once
    // the job has been taken from it.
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
    QTest::addColumn<QStringList>("boxes");
    // An exit line reached before any job has run does not close the window. The batch then ends
    // as usual, with its box, and the ticks that follow change nothing about it.
    QTest::newRow("during start-up")
        << QByteArray("!EXIT\n") << true << true << QStringList{U8("バッチ処理を完了しました。")};
    // Nobody waits for the end box of a batch that closes the program.
    QTest::newRow("after a job") << QByteArray("T1,5\n!exit\n") << true << false << QStringList{};
  }
  void AnExitLineClosesTheWindowOnlyAfterStartUp() {
    QFETCH(QByteArray, batch);
    QFETCH(bool, openAfterStart);
    QFETCH(bool, openAtEnd);
    QFETCH(QStringList, boxes);
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", batch.toStdString())});
    QCOMPARE(rig.Main().isVisible(), openAfterStart);
    rig.RunTicks();
    QCOMPARE(rig.Main().isVisible(), openAtEnd);
    // The complete list of texts is compared, so an unexpected box fails the row as surely as a
    // missing one.
    QStringList shown;
    for (const TRecordedBox& box : rig.Boxes) shown << box.Text;
    QCOMPARE(shown, boxes);
  }

  // naveko.ini and a batch line written in UTF-8 are read as CP932, and the complete
  // archive's log says so once each; the same text in CP932 gives no hint.
  void TextWrittenInUTF8IsSaidInTheLog_data() {
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("hints");
    QTest::newRow("UTF-8") << true << true << true;
    QTest::newRow("CP932") << false << true << false;
    QTest::newRow("UTF-8, plain archive") << true << false << false;
  }
  void TextWrittenInUTF8IsSaidInTheLog() {
    QFETCH(bool, utf8);
    QFETCH(bool, complete);
    QFETCH(bool, hints);
    // The literals of this source are UTF-8, so that form passes unchanged and the other one is
    // converted. Both the server's name and the batch lines go through here, which keeps a row in
    // one encoding throughout.
    const auto bytes = [&](const std::string& Text) { return utf8 ? Text : UTF8ToCP932(Text); };
    TAppRig rig;
    rig.Folder.WriteIni(
        "[Server_KT]\r\nServerName=\"" + bytes("霧笛譚のサーバ") +
            "\"\r\nURL=\"http://127.0.0.1:1/kvr/\"\r\n",
        10, complete ? TProgramFolder::TArchive::Complete : TProgramFolder::TArchive::Plain);
    // Both lines contain Japanese text, but the expected log names just the first: the hint is
    // given once for a batch file, not once for a line. The only server is KT, which neither line
    // names, and the batch ends within Start, without a tick.
    const std::string batch = rig.Folder.WriteFile("batch.txt", bytes("霧笛,1\n村,2\n"));
    rig.Start({batch});

    QStringList expected;
    if (hints)
      expected << QString::fromStdString(rig.Folder.Dir()) +
                      U8("naveko.ini は UTF-8 で書かれているようです。CP932 (Shift_JIS) "
                         "として読み込みました。")
               << QString::fromStdString(batch) +
                      U8(": 「!GET 霧笛,1」は UTF-8 で書かれているようです。バッチファイルは "
                         "CP932 (Shift_JIS) として読み込みます。");
    expected << U8("ダウンロードを完了しました。");
    QCOMPARE(rig.Log(), expected);
  }

  // The end box as the desktop shows it, modal: after "!EXIT" the program ends by itself.
  void AnExitLineEndsTheProgramWithoutWaitingForTheEndBox() {
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,5\n!EXIT\n")});
    // Takes the rig's recorder away, so that a box would really open and block as it does for a
    // user. The recorder is kept and put back after the event loop has ended.
    const TMessageBoxHandler recorder = SetMessageBoxHandler({});
    // Queued rather than called, so that the ticks run inside exec below and closing the last
    // window has an event loop to end.
    QTimer::singleShot(0, [&] { rig.RunTicks(); });
    QString boxLeftOpen;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
      // A box that is open runs an event loop of its own, and exec cannot return before that one
      // does. The watchdog therefore notes the text, closes the box and then ends the program's
      // loop, so a failure is reported instead of hanging the test.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxLeftOpen = box->text();
        box->reject();
      }
      QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    QApplication::exec();
    SetMessageBoxHandler(recorder);
    QCOMPARE(boxLeftOpen, QString());
    QVERIFY(!rig.Main().isVisible());
    QCOMPARE(rig.Log().last(), U8("ダウンロードを完了しました。"));
  }

  // A job's end while a dialog is open: "!EXIT" closes the dialog and ends the program,
  // so that an unattended batch ends.
  void AnExitLineClosesAnOpenDialogAndEndsTheProgram_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("command");
    QTest::newRow("options") << "FormOption"
                             << "ActToolOption";
    QTest::newRow("about box") << "FormAboutApp"
                               << "ActHelpAbout";
  }
  void AnExitLineClosesAnOpenDialogAndEndsTheProgram() {
    QFETCH(QString, dialog);
    QFETCH(QString, command);
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,5\n!EXIT\n")});
    // The two forms are reached through different members; the cast yields null for anything that
    // is no QDialog, which the next line checks.
    auto* box = qobject_cast<QDialog*>(dialog == "FormOption" ? &rig.Option() : &rig.About());
    QVERIFY(box);
    bool dialogReturned = false;
    // The ticks have to be queued before the command is triggered: trigger does not return while
    // the dialog is open, and the dialog's own event loop is what runs them.
    QTimer::singleShot(0, [&] {
      // The clock ticks while the dialog is open.
      QTimer::singleShot(0, [&] { rig.RunTicks(); });
      Command(rig, command.toLatin1().constData()).trigger();
      // Reached only when the dialog's event loop has ended, so the flag proves that the command
      // came back, and not merely that the dialog is hidden.
      dialogReturned = true;
    });
    // A flag of its own tells the watchdog's exit from the regular one, so that a run that had to
    // be cut off after 5 seconds cannot pass.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    QApplication::exec();
    QVERIFY(!timedOut);
    QVERIFY(dialogReturned);
    QVERIFY(!box->isVisible());
    QVERIFY(!rig.Main().isVisible());
    QVERIFY(rig.Boxes.empty());
  }

  // After a long line the log is read from the start of every line again.
  void TheHTTPLogShowsTheStartOfItsLines() {
    TAppRig rig;
    rig.Start();
    rig.Debug().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Debug()));
    // The 400 characters make the log wider than its view, the 30 short lines make it higher. The
    // second long line could pull the view to the right, and the short line after it must bring
    // the view back to the left edge.
    rig.Main().AddHTTPLog(std::string(400, 'x'));
    for (int i = 0; i < 30; ++i) rig.Main().AddHTTPLog("line " + std::to_string(i));
    rig.Main().AddHTTPLog(std::string(300, 'y'));
    rig.Main().AddHTTPLog(FromQString(U8("ダウンロードを完了しました。")));
    auto& logBox = Control<QPlainTextEdit>(rig.Debug(), "REditHTTPLog");
    // Without a horizontal range the value 0 below would prove nothing, so the test first makes
    // sure that the long lines do not fit.
    QVERIFY(logBox.horizontalScrollBar()->maximum() > 0);
    QCOMPARE(logBox.horizontalScrollBar()->value(), 0);
    QCOMPARE(logBox.verticalScrollBar()->value(), logBox.verticalScrollBar()->maximum());
    QVERIFY(logBox.textCursor().atEnd());
  }

  void WindowCommandsRunDuringStartUp_data() {
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<bool>("minimized");
    // The rows need no download: the window commands are carried out within Start, and the end box
    // of the batch is already recorded when Start returns.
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

  // 中止 or the close box during a request to a server that does not answer: the request
  // ends at once, the job stops as the stop button stops it, and nothing of it stays.
  void TheStopButtonAndTheCloseBoxAbortAStalledRequest_data() {
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<bool>("closeBox");
    // Two kinds of request are stalled: robots.txt, for which no file is begun, and an asset,
    // which is being written to a temporary file when the abort comes.
    const QString asset = QString::fromStdString(FirstAssetTarget());
    QTest::newRow("robots.txt, stop button") << "/robots.txt" << false;
    QTest::newRow("an image, stop button") << asset << false;
    QTest::newRow("an image, close box") << asset << true;
  }
  void TheStopButtonAndTheCloseBoxAbortAStalledRequest() {
    QFETCH(QString, stalled);
    QFETCH(bool, closeBox);
    TVillageServer server;
    server.ServeVillage();
    TStall stall(server, stalled.toStdString());
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    // The same village twice leaves one line waiting behind the running job, so the test can see
    // that stopping also empties the list.
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,5\nT1,5\n")});
    QCOMPARE(Text(rig.Main(), "REditBatchJob"), "T1,5");
    // Without the abort the request would end at its time-out, and the test fail.
    rig.Main().Engine().SetReadTimeout(3000);

    QElapsedTimer sincePress;
    QStringList whileStalled;
    // Called while the request hangs, in the middle of RunTicks, so the click or the close event
    // arrives during the transfer. The files are listed before the input is sent, because the
    // abort removes the temporary one.
    stall.OnStalled = [&] {
      whileStalled = LogFileList(rig);
      sincePress.start();
      if (closeBox) {
        // Sent to the native window's handle, the way the window system delivers a click on the
        // close box, rather than by calling close on the widget.
        QCloseEvent close;
        QCoreApplication::sendEvent(rig.Main().windowHandle(), &close);
      } else {
        ClickInWindow(Control<QWidget>(rig.Main(), "ButtonExecuteDL"));
      }
    };
    rig.RunTicks();
    // The timer is started only in the callback. If the request never stalled, it is invalid, and
    // the elapsed time would say nothing.
    QVERIFY(sincePress.isValid());
    // The limit of 1000 ms lies well below the read time-out of 3000 ms, so a request that merely
    // timed out cannot pass.
    QVERIFY(sincePress.elapsed() < 1000);

    const bool asset = stalled != "/robots.txt";
    // An asset has exactly one temporary file during its transfer, robots.txt has none. After the
    // abort neither the temporary file nor one under the final name may remain, since a partial
    // file there would look like a saved one.
    QCOMPARE(whileStalled.filter(".#nvk-tmp").size(), asset ? 1 : 0);
    QVERIFY(LogFileList(rig).filter(".#nvk-tmp").isEmpty());
    QVERIFY(!LogFileList(rig).contains(QString::fromStdString(StalledFile(stalled))));
    QVERIFY(!rig.Timer().isActive());
    if (closeBox) {
      QVERIFY(!rig.Main().isVisible());
    } else {
      QVERIFY(rig.Main().isVisible());
      QCOMPARE(rig.Log().last(), U8("ダウンロードを中止しました。"));
      QCOMPARE(rig.Log().count(U8("ダウンロードを中止しました。")), 1);
      QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
      QCOMPARE(Text(rig.Main(), "REditBatchJob"), "");
      QCOMPARE(Text(rig.Main(), "REditDownloadList"), "");
    }
    QVERIFY(rig.Boxes.empty());
  }

  // During a request the window paints, and any other input (here F1) waits until the
  // request has ended.
  void OtherInputWaitsForTheRequestToEnd() {
    TVillageServer server;
    server.ServeVillage();
    // The delay is on the server's side and long enough for the timer at 200 ms to fire while the
    // client is still waiting for the answer.
    server.OnRequest = [](const std::string& Target) {
      if (Target == "/robots.txt") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    };
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    // A shortcut such as F1 acts only in the active window, so activation has to be certain before
    // the key is sent.
    rig.Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Main()));
    QString atHelp;
    const TOpenDocumentHandler viewer = SetOpenDocumentHandler([&](const QString&) {
      atHelp = Text(rig.Main(), "EditDownloadingURL");
      return true;
    });
    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();
    QString duringRequest;
    QTimer::singleShot(200, [&] {
      duringRequest = Text(rig.Main(), "EditDownloadingURL");
      QTest::keyClick(rig.Main().windowHandle(), Qt::Key_F1);
    });
    // One tick, called directly: it returns when the request for robots.txt has ended. The timer
    // above can fire inside it because the window's events are still served meanwhile.
    rig.Main().TimerDownloadIntervalTimer();
    QCOMPARE(duringRequest, QString::fromStdString(server.Origin() + "/robots.txt"));
    // The key was sent during the request but has not been acted on when the tick returns. The
    // waiting check below runs the event loop, which then delivers it, and the address field
    // already carries the mark of a finished request.
    QVERIFY(atHelp.isEmpty());
    QTRY_VERIFY(!atHelp.isEmpty());
    SetOpenDocumentHandler(viewer);
    QVERIFY(atHelp.startsWith(U8("[取得完了] ")));
    QVERIFY(rig.Timer().isActive());
  }

  void ABatchNumberThatIsNoIntegerIsShownAndStartUpGoesOn() {
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", "http://127.0.0.1:1/kvr/index.cgi"));
    rig.Start({rig.Folder.WriteFile("batch.txt", "T1,abc\nT1,7\n")});
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Caption, ToQString(AppTitle));
    QCOMPARE(rig.Boxes[0].Text, U8("'abc' は整数ではありません"));
    // The option window exists, so start-up went on past the batch after the error. The second
    // line stays in the list and is not started.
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
    // Without the abort the request would end at its time-out, and the test fail.
    rig.Main().Engine().SetReadTimeout(3000);

    // Start has already begun the first job, so the button now means stop. No tick has run by
    // then, which is why the server must not have seen a single request.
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
    // An empty clipboard is the reason why Paste is expected to be off in every case below; the
    // last part of the test fills it through Cut.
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
    // Cut needs a selection in a field that can be edited, Copy only a selection. The read-only
    // address field therefore allows Copy and refuses Cut although its text is selected.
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
      // The menu's own entry has to follow the command's state, or the menu would offer what the
      // command refuses.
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
    // The clipboard still holds "1" from the cut, so Paste is off here because the field is
    // read-only and not for lack of text.
    url.setFocus();
    QVERIFY(!Command(rig, "ActEditPaste").isEnabled());
  }

  // F1: the help file when it is there and the desktop has a viewer for it, the guide
  // otherwise, and the status bar says what could not be opened.
  void HelpOpensTheHelpFileOrTheGuide_data() {
    QTest::addColumn<bool>("helpFile");
    QTest::addColumn<QStringList>("viewers");  // the suffixes the desktop can open
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("status");
    const QStringList both{"chm", "html"};
    QTest::newRow("no help file") << false << both << QStringList{"guide"} << "";
    QTest::newRow("help file and a viewer") << true << both << QStringList{"chm"} << "";
    QTest::newRow("help file without a viewer")
        << true << QStringList{"html"} << QStringList{"guide"}
        << U8("ヘルプファイル naveko.chm を開けませんでした。");
    // The guide's path is known only at run time, so the row keeps "%1" and the test fills it in
    // before comparing.
    QTest::newRow("no viewer at all")
        << false << QStringList{} << QStringList{} << U8("ヘルプファイル %1 を開けませんでした。");
  }
  void HelpOpensTheHelpFileOrTheGuide() {
    QFETCH(bool, helpFile);
    QFETCH(QStringList, viewers);
    QFETCH(QStringList, opened);
    QFETCH(QString, status);
    TAppRig rig;
    rig.Start();
    // Written after Start, so the command has to look for the help file when it is used, not when
    // the program starts.
    const QString chm =
        helpFile ? QString::fromStdString(rig.Folder.WriteFile("naveko.chm", "help")) : "";
    const QString guide = ToQString(FindGuide(ExecutableFolder()));
    QStringList tried;
    QStringList shown;
    // Plays the desktop: a path counts as opened only if its suffix is in the row's list. Every
    // attempt goes to tried, successful ones to shown, where the guide is named apart from other
    // pages with the same suffix.
    const TOpenDocumentHandler before = SetOpenDocumentHandler([&](const QString& Path) {
      tried << Path;
      if (!viewers.contains(QFileInfo(Path).suffix())) return false;
      shown << (Path == guide ? "guide" : QFileInfo(Path).suffix());
      return true;
    });
    Command(rig, "ActHelpShowToC").trigger();
    SetOpenDocumentHandler(before);

    QCOMPARE(shown, opened);
    // The help file, where there is one, must be tried before the guide, even if the desktop turns
    // out to have no viewer for it.
    QCOMPARE(tried.first(), helpFile ? chm : guide);
    QCOMPARE(rig.Main().statusBar()->currentMessage(), status.replace("%1", guide));
  }

  // The guide of a build tree lies beside the executable, the guide of an installed
  // program in the prefix's documentation folder.
  void TheGuideIsFoundInTheBuildTreeAndUnderTheInstallPrefix() {
    const std::string built = FindGuide(ExecutableFolder());
    QCOMPARE(built, ExecutableFolder() + GuideFileName);
    const std::string page = ReadFile(built);
    for (const char* topic : {"<html lang=\"ja\">", "バッチファイル", "!GET", "!EXIT", "naveko.ini",
                              "QueryTurn", "XDG_DATA_HOME"})
      QVERIFY2(page.find(topic) != std::string::npos, topic);

    TProgramFolder prefix;
    std::filesystem::create_directories(prefix.Dir() + "bin");
    // With no guide in either place the result is an empty string. The check comes before the
    // documentation folder is filled, so the later hit is due to the installed file alone.
    QCOMPARE(FindGuide(prefix.Dir() + "bin/"), "");
    std::filesystem::create_directories(prefix.Dir() + "share/doc/naveko");
    const std::string installed = prefix.WriteFile("share/doc/naveko/" + GuideFileName, page);
    // The path that is found may be spelled differently, for example through "..", so both sides
    // are resolved first. canonical throws for a path that does not exist, so an empty result
    // fails here too.
    QCOMPARE(std::filesystem::canonical(FindGuide(prefix.Dir() + "bin/")),
             std::filesystem::canonical(installed));
  }
};

// Builds the QApplication that the windows need and runs the private slots. Because the class with
// Q_OBJECT is declared in this source file, the output of moc is included after it.
QTEST_MAIN(MainFormTest)
#include "MainForm_test.moc"
