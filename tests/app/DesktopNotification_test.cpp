// The end of a long job, announced on the desktop when the window is not active: a
// notification service of the test's own on a session bus of its own (dbus-run-session).
#include <QDBusConnection>
#include <QLineEdit>
#include <QTimer>

#include "AppRig.h"
#include "VillageServer.h"
#include "app/MainForm.h"
#include "config/NVKConst.h"

namespace {

// org.freedesktop.Notifications as a desktop offers it, keeping what it is asked to show.
class TNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // One entry for each call, its three texts joined by " | ", so that a single comparison covers
  // application name, summary and body, and a second announcement shows as a second entry.
  QStringList Shown;
  QVariantMap Hints;

 public slots:
  // Name, argument types and result make up the D-Bus signature that a caller addresses, so unused
  // parameters have to stay.
  uint Notify(const QString& AppName, uint ReplacesID, const QString& AppIcon,
              const QString& Summary, const QString& Body, const QStringList& Actions,
              const QVariantMap& HintMap, int ExpireTimeout) {
    Q_UNUSED(ReplacesID);
    Q_UNUSED(AppIcon);
    Q_UNUSED(Actions);
    Q_UNUSED(ExpireTimeout);
    Shown << AppName + " | " + Summary + " | " + Body;
    Hints = HintMap;
    return 1;
  }
};

}  // namespace

class DesktopNotificationTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the rows. registerService fails when another process already owns the name,
  // which is why the test needs a bus of its own.
  void initTestCase() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "run under dbus-run-session");
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &FService,
                               QDBusConnection::ExportAllSlots));
  }

  // Both conditions count: only a complete archive's job that ends behind another window is
  // announced.
  void TheEndOfALongJobIsAnnouncedWhenTheWindowIsNotActive_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("announced");
    QTest::newRow("another window active") << false << true << true;
    QTest::newRow("the window active") << true << true << false;
    QTest::newRow("plain archive") << false << false << false;
  }
  void TheEndOfALongJobIsAnnouncedWhenTheWindowIsNotActive() {
    QFETCH(bool, active);
    QFETCH(bool, complete);
    QFETCH(bool, announced);
    // The service outlives the rows, so the calls of the row before are dropped first.
    FService.Shown.clear();
    TVillageServer server;
    server.ServeVillage();
    TAppRig rig;
    rig.WriteIni(server.Origin() + "/kvr/index.cgi", complete);
    rig.Start();
    // A second window of the same process takes the activation away from the main window.
    QWidget other;
    other.show();
    QWidget& focused = active ? static_cast<QWidget&>(rig.Main()) : other;
    focused.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&focused));
    Control<QLineEdit>(rig.Main(), "EditVid").setText("5");
    rig.PressStart();
    rig.RunTicks();
    QCOMPARE(rig.Boxes.back().Text, U8("ダウンロードを完了しました。"));

    const QString expected =
        "naveko | " + ToQString(AppTitle) + U8(" | ダウンロードを完了しました。");
    if (announced) {
      QTRY_COMPARE(FService.Shown, QStringList{expected});
      QCOMPARE(FService.Hints.value("desktop-entry").toString(), "org.naveko.naveko");
    } else {
      // An absent call cannot be waited for. The 200 ms keep the event loop running, so that a
      // call sent by mistake would still arrive and be seen.
      QTest::qWait(200);
      QCOMPARE(FService.Shown, QStringList());
    }
  }

 private:
  TNotificationService FService;
};

QTEST_MAIN(DesktopNotificationTest)
#include "DesktopNotification_test.moc"
