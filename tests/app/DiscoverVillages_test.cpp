// サーバの終了済みの村をすべて取得...: the server asked for, its list read on the window's
// tick, and the villages not saved whole queued as a batch; 中止 during the list's request.
#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include "AppRig.h"
#include "RequestStall.h"
#include "SavedLibrary.h"
#include "VillageServer.h"
#include "app/MainForm.h"
#include "config/NVKTextCodec.h"
#include "engine/VillageDiscovery.h"

namespace {

const std::string kList = "/kvr/index.cgi?cmd=oldlog";

// Two servers, the second one serving a list of villages 5, 6 and 7 (7 saved whole).
struct TDiscoveryRig {
  TDiscoveryRig() {
    Server.ServeVillage();
    Server.Serve(kList,
                 "<a href=\"./index.cgi?vid=5\">5</a><a href=\"?vid=6\">6</a>"
                 "<a href=\"?vid=7&amp;cmd=vinfo\">7</a>");
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T0", "http://127.0.0.1:1/kvr/") +
                        TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
    TSavedLibrary(Rig.Folder.LogDir()).Add({.ServerID = "T1", .Vid = 7});
    Rig.Start();
  }
  // The command, with the second server chosen in its question.
  void Discover() {
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->setTextValue("Server T1");
      dialog->accept();
    });
    Control<QAction>(Rig.Main(), "ActFileDiscoverVillages").trigger();
  }

  TVillageServer Server;
  TAppRig Rig;
};

}  // namespace

class DiscoverVillagesTest : public QObject {
  Q_OBJECT

 private slots:
  void TheVillagesNotSavedWholeAreQueuedAsABatch() {
    TDiscoveryRig d;
    d.Discover();
    QCOMPARE(Text(d.Rig.Main(), "ButtonExecuteDL"), U8("中　止"));
    // robots.txt, the list, and the end an interval later.
    QCOMPARE(d.Rig.RunTicks(21), 21);
    QCOMPARE(d.Server.Requests(), (std::vector<std::string>{"/robots.txt", kList}));
    QCOMPARE(d.Rig.Boxes.size(), size_t(1));
    QCOMPARE(d.Rig.Boxes[0].Text,
             U8("村の一覧 1 ページに 3 村がありました。そのうち 1 村は保存済みです。"));
    // The first job runs; the second line waits in the batch panel.
    QVERIFY(d.Rig.Timer().isActive());
    QCOMPARE(Text(d.Rig.Main(), "REditBatchJob"), "T1,6");
    QVERIFY(Control<QWidget>(d.Rig.Main(), "PanelBottom").isVisibleTo(&d.Rig.Main()));
    QVERIFY(Text(d.Rig.Main(), "EditURL").endsWith("/kvr/index.cgi?vid=5"));
    QCOMPARE(Text(d.Rig.Main(), "ButtonExecuteDL"), U8("中　止"));
  }

  void TheStopButtonDuringTheListsRequestStopsIt() {
    TDiscoveryRig d;
    TStall stall(d.Server, kList);
    stall.OnStalled = [&] { ClickInWindow(Control<QWidget>(d.Rig.Main(), "ButtonExecuteDL")); };
    d.Rig.Main().Engine().SetReadTimeout(3000);
    d.Discover();
    d.Rig.RunTicks();
    QVERIFY(!d.Rig.Timer().isActive());
    QVERIFY(d.Rig.Boxes.empty());
    QCOMPARE(d.Rig.Log().last(), U8("ダウンロードを中止しました。"));
    QCOMPARE(Text(d.Rig.Main(), "ButtonExecuteDL"), U8("実　行"));
    QCOMPARE(Text(d.Rig.Main(), "REditBatchJob"), "");
    QVERIFY(!d.Rig.Main().Engine().Discovery().Running());
  }
};

QTEST_MAIN(DiscoverVillagesTest)
#include "DiscoverVillages_test.moc"
