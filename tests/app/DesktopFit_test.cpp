// The windows on a desktop: at the fonts a desktop uses nothing is cut off and
// nothing overlaps, the batch list's border moves, the window's width does not
// follow a server's name, and Qt's own texts speak the user's language.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTranslator>

#include "AppRig.h"
#include "app/MainForm.h"
#include "config/NVKTextCodec.h"

namespace {

std::string ServerSectionNamed(const std::string& ID, const std::string& Name) {
  return "[Server_" + ID + "]\r\nServerName=\"" + UTF8ToCP932(Name) +
         "\"\r\nURL=\"http://127.0.0.1:1/kvr/\"\r\n";
}

}  // namespace

class DesktopFitTest : public QObject {
  Q_OBJECT

 private slots:
  void NothingIsCutOffOrOverlaps_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("leastSize");
    for (int points : {9, 11, 14})
      for (bool batch : {false, true})
        for (bool least : {false, true})
          QTest::addRow("%d pt%s%s", points, batch ? ", batch" : "", least ? ", least size" : "")
              << points << batch << least;
  }
  void NothingIsCutOffOrOverlaps() {
    QFETCH(int, pointSize);
    QFETCH(bool, batch);
    QFETCH(bool, leastSize);
    TFontSize font(pointSize);
    TAppRig rig;
    std::vector<std::string> args;
    if (batch) args.push_back(rig.Folder.WriteFile("batch.txt", "!MINI\n!RESTORE\n"));
    rig.Start(args);
    if (leastSize) rig.Main().resize(rig.Main().minimumSizeHint());
    for (QWidget* window :
         {static_cast<QWidget*>(&rig.Main()), &rig.Debug(), &rig.Option(), &rig.About()}) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      VerifyLayout(*window);
      if (QTest::currentTestFailed()) return;
      if (window != &rig.Main()) window->hide();
    }
  }

  // At the size the window opens with, the border between the queue and the batch
  // list moves both ways.
  void TheBatchListsBorderMovesAtTheWindowsFirstSize() {
    TAppRig rig;
    rig.Start({rig.Folder.WriteFile("batch.txt", "!MINI\n!RESTORE\n")});
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Main()));
    auto& splitter = *rig.Main().findChild<QSplitter*>();
    QWidget& handle = Control<QWidget>(rig.Main(), "SplitterMiddle");
    QVERIFY(handle.isVisible());
    for (int by : {-20, 20}) {
      const QList<int> start = splitter.sizes();
      const QPoint at = handle.rect().center();
      QTest::mousePress(&handle, Qt::LeftButton, {}, at);
      QTest::mouseMove(&handle, at + QPoint(0, by));
      QTest::mouseRelease(&handle, Qt::LeftButton, {}, at + QPoint(0, by));
      // The border follows the pointer, to the pixel that the handle's middle gives.
      QVERIFY2(qAbs(splitter.sizes()[0] - start[0] - by) <= 1, qPrintable(QString::number(by)));
      QCOMPARE(splitter.sizes()[0] + splitter.sizes()[1], start[0] + start[1]);
    }
  }

  void TheWindowsWidthDoesNotFollowALongServerName() {
    std::string longName;
    for (int c = 0; c < 46; ++c) longName += "霧";
    int width[2] = {};
    for (int i : {0, 1}) {
      TAppRig rig;
      rig.Folder.WriteIni(ServerSectionNamed("A", "短い") +
                          ServerSectionNamed("B", i == 0 ? "B" : longName));
      rig.Start();
      QCOMPARE(Control<QComboBox>(rig.Main(), "ComboServerName").count(), 2);
      width[i] = rig.Main().minimumSizeHint().width();
    }
    QCOMPARE(width[1], width[0]);
  }

  // Qt's own texts (here a message box button) in the locale's language, and in
  // Japanese where Qt has no translation for it.
  void QtsOwnTextsFollowTheLocaleOrAreJapanese_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "de_DE"
                            << "Abbrechen";
    QTest::newRow("Japanese") << "ja_JP" << QString::fromUtf8("キャンセル");
    QTest::newRow("no translation of Qt") << "sw_KE" << QString::fromUtf8("キャンセル");
  }
  void QtsOwnTextsFollowTheLocaleOrAreJapanese() {
    QFETCH(QString, locale);
    QFETCH(QString, cancel);
    QLocale::setDefault(QLocale(locale));
    InstallQtTranslations();
    const QString text = QCoreApplication::translate("QPlatformTheme", "Cancel");
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    QLocale::setDefault(QLocale::system());
    QCOMPARE(text, cancel);
  }
};

QTEST_MAIN(DesktopFitTest)
#include "DesktopFit_test.moc"
