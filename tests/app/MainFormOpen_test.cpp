// What the main window opens: a batch file from the file chooser or dropped on the window,
// and the saved villages in the desktop's browser.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "AppRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "app/MainForm.h"

namespace {

QAction& Command(const TAppRig& Rig, const char* Name) {
  return Control<QAction>(Rig.Main(), Name);
}

// The file chooser, as the user picks File in it.
void OpenWithTheFileChooser(TAppRig& Rig, const QString& File) {
  QTimer::singleShot(0, [File] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser) qFatal("no file chooser is open");
    chooser->selectFile(File);
    static_cast<QDialog*>(chooser)->accept();  // as its Open button does
  });
  Command(Rig, "ActFileOpenBatch").trigger();
}

// A file dragged over the window and dropped; whether the window took it when it came.
bool Drop(TAppRig& Rig, const QString& File) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(File)});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&Rig.Main(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&Rig.Main(), &drop);
  return true;
}

}  // namespace

class MainFormOpenTest : public QObject {
  Q_OBJECT

 private slots:
  void ABatchFileFromTheWindowStartsAsFromTheCommandLine_data() {
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("batch");
    QTest::newRow("file chooser") << false << true;
    QTest::newRow("dropped") << true << true;
    QTest::newRow("file chooser, no batch file") << false << false;
    QTest::newRow("dropped, no batch file") << true << false;
  }
  void ABatchFileFromTheWindowStartsAsFromTheCommandLine() {
    QFETCH(bool, drop);
    QFETCH(bool, batch);
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Start();
    const QString file = QString::fromStdString(
        batch ? rig.Folder.WriteFile("jobs.txt", "!GET T1,5\r\n")
              : rig.Folder.WriteFile("mark.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    if (drop)
      QVERIFY(Drop(rig, file));
    else
      OpenWithTheFileChooser(rig, file);

    if (!batch) {
      QCOMPARE(rig.Boxes.size(), size_t(1));
      QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
      QCOMPARE(rig.Boxes[0].Text,
               file + U8(" はバッチファイルではありません。バッチファイルは「ID,村番号」や"
                         "「!GET ID,村番号」の行を並べたテキストファイルです。"));
      QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("実　行"));
      QVERIFY(!rig.Timer().isActive());
      return;
    }
    QVERIFY(Control<QWidget>(rig.Main(), "PanelBottom").isVisible());
    QCOMPARE(Text(rig.Main(), "ButtonExecuteDL"), U8("中　止"));
    QCOMPARE(Text(rig.Main(), "EditInterval"), "1");
    // While the job runs, nothing more is taken.
    QVERIFY(!Drop(rig, file));
    QVERIFY(!Command(rig, "ActFileOpenBatch").isEnabled());
    rig.RunTicks();
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Text, U8("バッチ処理を完了しました。"));
    QCOMPARE(server.Requests(), VillageRequestOrder());
    QCOMPARE(rig.Folder.LogFiles(), WholeVillageFiles());
    QVERIFY(Command(rig, "ActFileOpenBatch").isEnabled());
  }

  // The library's index page and the village saved last, in the desktop's browser; the
  // complete archive's job names the folder it saved the village in.
  void TheSavedVillagesOneClickAway_data() {
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete archive") << true;
    QTest::newRow("plain archive") << false;
  }
  void TheSavedVillagesOneClickAway() {
    QFETCH(bool, complete);
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.WriteIni(server.Origin() + "/kvr/index.cgi", complete);
    rig.Start();
    QStringList opened;
    const TOpenDocumentHandler viewer = SetOpenDocumentHandler([&](const QString& Path) {
      opened << Path;
      return true;
    });
    const QString logDir = QString::fromStdString(rig.Folder.LogDir());

    Command(rig, "ActFileOpenVillage").trigger();
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Text, U8("保存した村はまだありません。"));
    // Without a saved village the index page is written first, with nothing in it.
    Command(rig, "ActFileOpenLibrary").trigger();
    QCOMPARE(opened, QStringList{logDir + "index.html"});
    QVERIFY(std::filesystem::exists(rig.Folder.LogDir() + "index.html"));

    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();
    rig.RunTicks();
    const QString folder = logDir + "T1/kvr/5/";
    QCOMPARE(rig.Log().contains(U8("村のログは %1 に保存されています。").arg(folder)), complete);
    QCOMPARE(rig.Log().last(), U8("ダウンロードを完了しました。"));
    Command(rig, "ActFileOpenVillage").trigger();
    Command(rig, "ActFileOpenLibrary").trigger();
    SetOpenDocumentHandler(viewer);
    QCOMPARE(opened.mid(1), QStringList({folder + "endpage.html", logDir + "index.html"}));
    QVERIFY(ReadFile(rig.Folder.LogDir() + "index.html").find("endpage.html") != std::string::npos);
  }
};

QTEST_MAIN(MainFormOpenTest)
#include "MainFormOpen_test.moc"
