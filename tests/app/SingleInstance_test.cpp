// Two real copies of the program: the second one is refused before it makes a
// window, and the lock goes with the first one, however that one ends.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class SingleInstanceTest : public QObject {
  Q_OBJECT

  QTemporaryDir FRuntime;
  QTemporaryDir FProgramFolder;

  // A copy of the program in its own program folder, with the shared runtime folder.
  std::unique_ptr<QProcess> Launch() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", FRuntime.path());
    environment.insert("XDG_CONFIG_HOME", FProgramFolder.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->start(NAVEKO_PROBE, {FProgramFolder.path() + "/"});
    return process;
  }

  static bool WaitForLine(QProcess& Process, const QByteArray& Line) {
    while (!Process.canReadLine()) {
      if (!Process.waitForReadyRead(20000)) return false;
    }
    return Process.readLine().trimmed() == Line;
  }

 private slots:
  void ASecondCopyIsRefusedUntilTheFirstEnds() {
    QVERIFY(FRuntime.isValid() && FProgramFolder.isValid());
    std::unique_ptr<QProcess> first = Launch();
    QVERIFY(WaitForLine(*first, "ready"));

    std::unique_ptr<QProcess> second = Launch();
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(QString::fromUtf8(second->readAllStandardOutput()).trimmed(),
             QString::fromUtf8("エラー|NAVEKO -霧笛譚村ログダウンローダ- は複数起動できません。 "
                               "windows=0"));
    QCOMPARE(first->state(), QProcess::Running);

    // Killed, the first copy cannot unlock by itself; the kernel frees the lock.
    first->kill();
    QVERIFY(first->waitForFinished(20000));
    std::unique_ptr<QProcess> third = Launch();
    QVERIFY(WaitForLine(*third, "ready"));
    third->kill();
    QVERIFY(third->waitForFinished(20000));
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstance_test.moc"
