// The options dialog: what it shows, OK with good and bad values, Cancel, and
// the folder browser.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppRig.h"
#include "TestFiles.h"
#include "app/MainForm.h"
#include "config/NVKConst.h"
#include "config/NVKIniFile.h"

namespace {

// The program's windows with a settings file whose proxy is off but filled in.
struct TOptionRig : TAppRig {
  // The file must exist before Start, so that the program comes up with it. The snapshot is taken
  // after Save, so it holds the bytes the program itself writes, and a later comparison with it
  // shows whether the file was written with other content.
  TOptionRig() {
    Folder.WriteIni("");
    Start();
    Settings().ProxyAddress = "proxy.local";
    Settings().ProxyPort = 8080;
    Settings().Save();
    SavedFile = ReadFile(IniPath());
  }

  // This is a reference into the running engine, so a test that assigns through it changes what
  // the program itself works with.
  TNVKIniFile& Settings() const { return Main().Engine().Settings(); }
  std::string IniPath() const { return Folder.Dir() + "naveko.ini"; }
  // The settings as the file holds them.
  TNVKIniFile Reloaded() const {
    // A fresh object is filled from the disk, so a value that was only set in memory and never
    // saved does not show up here.
    TNVKIniFile ini(IniPath());
    ini.Load(Folder.Dir());
    return ini;
  }
  QLineEdit& Edit(const char* Name) const { return Control<QLineEdit>(Option(), Name); }
  QCheckBox& Proxy() const { return Control<QCheckBox>(Option(), "CheckProxyEnabled"); }
  QCheckBox& SkipSaved() const { return Control<QCheckBox>(Option(), "CheckSkipSavedVillages"); }
  void Click(const char* Name) const {
    QTest::mouseClick(&Control<QAbstractButton>(Option(), Name), Qt::LeftButton);
  }

  // The bytes of naveko.ini right after the constructor's Save. Tests compare the file with them
  // to prove that nothing was written, or edit a copy to make a file of their own.
  std::string SavedFile;
};

}  // namespace

// Every slot builds its own TOptionRig, so no test depends on the order or the leftovers of
// another. A slot ending in _data supplies the rows for the slot of the same name, which runs once
// per row.
class OptionFormTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheSettingsAndTheSwitchGuardsTheProxyBoxes() {
    TOptionRig rig;
    rig.Option().show();
    QCOMPARE(rig.Edit("EditSaveVLog").text(), ToQString(rig.Settings().LogPath()));
    QVERIFY(!rig.Proxy().isChecked());
    QCOMPARE(rig.Edit("EditProxyAddr").text(), "proxy.local");
    QCOMPARE(rig.Edit("EditProxyPort").text(), "8080");
    // The first pass finds the box already off and does not click, so it checks the state at
    // opening. The next two passes click once each: on, then off again.
    for (bool on : {false, true, false}) {
      if (on != rig.Proxy().isChecked()) rig.Proxy().click();
      QCOMPARE(rig.Edit("EditProxyAddr").isEnabled(), on);
      QCOMPARE(rig.Edit("EditProxyPort").isEnabled(), on);
    }
    // Disabling the boxes must not clear them: the address is still there after the switch went on
    // and off.
    QCOMPARE(rig.Edit("EditProxyAddr").text(), "proxy.local");
    QCOMPARE(rig.SkipSaved().text(), QString::fromUtf8("保存済みの村はスキップする"));
    QVERIFY(!rig.SkipSaved().isChecked());
    QVERIFY(rig.SkipSaved().isVisible());
    // The geometry is in the parent's coordinates, so both checks hold for widgets placed directly
    // on the dialog: the check box lies inside it and ends above the OK button.
    QVERIFY(rig.Option().rect().contains(rig.SkipSaved().geometry()));
    QVERIFY(rig.SkipSaved().geometry().bottom() <
            Control<QWidget>(rig.Option(), "ButtonSubmit").geometry().top());
  }

  // Each archive check box goes into the settings and the file on OK, and comes back when
  // shown.
  void OkTakesTheArchiveCheckBoxes() {
    // The pointer to member lets one loop body read and write either setting. A further check box
    // needs only another row here.
    const struct {
      const char* Name;
      const char* Caption;
      bool TNVKIniFile::*Setting;
    } boxes[] = {
        {"CheckSkipSavedVillages", "保存済みの村はスキップする", &TNVKIniFile::SkipSavedVillages},
        {"CheckWarc", "WARC ファイルも保存する", &TNVKIniFile::Warc}};
    for (const auto& box : boxes) {
      for (bool on : {true, false}) {
        TOptionRig rig;
        // The setting starts as the opposite of the wanted value, and before show, so that the
        // dialog has to display it. For on = true the box opens unchecked, one click checks it,
        // and OK must turn false into true.
        rig.Settings().*box.Setting = !on;
        rig.Option().show();
        QCheckBox& check = Control<QCheckBox>(rig.Option(), box.Name);
        QCOMPARE(check.text(), QString::fromUtf8(box.Caption));
        QCOMPARE(check.isChecked(), !on);
        check.click();
        rig.Click("ButtonSubmit");
        QCOMPARE(rig.Settings().*box.Setting, on);
        QCOMPARE(rig.Reloaded().*box.Setting, on);
      }
    }
  }

  // A trailing delimiter is added only where it is lacking: "/tmp/logs" becomes "/tmp/logs/",
  // while "/tmp/logs/" stays as it is. The empty text becomes "/".
  void OkTakesTheValuesAndSavesThem_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("logPath");
    QTest::addColumn<bool>("proxy");
    QTest::newRow("folder gets its delimiter") << "/tmp/logs"
                                               << "/tmp/logs/" << true;
    QTest::newRow("folder with its delimiter") << "/tmp/logs/"
                                               << "/tmp/logs/" << true;
    QTest::newRow("empty folder") << ""
                                  << "/" << true;
    QTest::newRow("proxy off keeps address and port") << "/tmp/logs"
                                                      << "/tmp/logs/" << false;
  }
  void OkTakesTheValuesAndSavesThem() {
    QFETCH(QString, folder);
    QFETCH(QString, logPath);
    QFETCH(bool, proxy);
    TOptionRig rig;
    rig.Option().show();
    rig.Edit("EditSaveVLog").setText(folder);
    // The rig starts with the proxy off, so one click turns it on. In the row without the click
    // the two edits stay disabled, yet setText still fills them, and OK must take their values all
    // the same.
    if (proxy) rig.Proxy().click();
    rig.Edit("EditProxyAddr").setText("cache.example");
    rig.Edit("EditProxyPort").setText("3128");
    rig.Click("ButtonSubmit");

    QVERIFY(!rig.Option().isVisible());
    QVERIFY(rig.Boxes.empty());
    const TNVKIniFile saved = rig.Reloaded();
    // The same checks run on the live settings and on the reloaded copy, so a value that was taken
    // but not saved fails on the second pass.
    const TNVKIniFile* inMemoryAndInTheFile[] = {&rig.Settings(), &saved};
    for (const TNVKIniFile* ini : inMemoryAndInTheFile) {
      QCOMPARE(ToQString(ini->LogPath()), logPath);
      QCOMPARE(ini->ProxyEnabled, proxy);
      QCOMPARE(ini->ProxyAddress, "cache.example");
      QCOMPARE(ini->ProxyPort, 3128);
    }
  }

  void OkKeepsAStoredPasswordThatCannotBeOpened() {
    TOptionRig rig;
    // A protected value that no key of this user opens.
    const std::string kept = "ProxyPassword=\"NVKSB1:c2VhbGVkIGVsc2V3aGVyZQ==\"\r\n";
    std::string file = rig.SavedFile;
    // 18 is the length of the replaced line: 13 for the key, 1 for the equals sign, 2 for the
    // quotes and 2 for CR LF. If the line were absent, find would give npos and replace would
    // throw.
    file.replace(file.find("ProxyPassword=\"\"\r\n"), 18, kept);
    // Binary mode keeps CR LF as written. The temporary stream closes at the end of the statement,
    // so the Load that follows reads the whole file.
    std::ofstream(rig.IniPath(), std::ios::binary) << file;
    rig.Settings().Load(rig.Folder.Dir());
    rig.Option().show();
    rig.Edit("EditProxyPort").setText("3128");
    rig.Click("ButtonSubmit");

    QVERIFY(rig.Boxes.empty());
    const std::string saved = ReadFile(rig.IniPath());
    // Only the port was edited, so the stored password line must come back byte for byte, beside
    // the new port that proves the file was really rewritten.
    QVERIFY(saved.find(kept) != std::string::npos);
    QVERIFY(saved.find("ProxyPort=3128\r\n") != std::string::npos);
  }

  void ASettingsFileThatCannotBeWrittenIsReported() {
    TOptionRig rig;
    std::filesystem::remove(rig.IniPath());
    // A directory under the file's name makes opening it for writing fail whatever rights the user
    // running the test has.
    std::filesystem::create_directory(rig.IniPath());
    rig.Option().show();
    rig.Edit("EditProxyPort").setText("3128");
    rig.Click("ButtonSubmit");

    QVERIFY(!rig.Option().isVisible());
    // The failed write does not undo the input: the dialog closes, the new port stays in memory,
    // and a single error box names the path.
    QCOMPARE(rig.Settings().ProxyPort, 3128);
    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
    QCOMPARE(rig.Boxes[0].Text,
             QString::fromUtf8("ファイル \"%1\" に書き込めません。").arg(ToQString(rig.IniPath())));
  }

  void ABadPortKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("port");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
  }
  // The port is the only bad value here. The folder, the switch and the address beside it are
  // good, so the test can tell what happens to each when OK is refused.
  void ABadPortKeepsTheDialogOpen() {
    QFETCH(QString, port);
    TOptionRig rig;
    rig.Option().show();
    rig.Edit("EditSaveVLog").setText("/tmp/logs");
    rig.Proxy().click();
    rig.Edit("EditProxyAddr").setText("cache.example");
    rig.Edit("EditProxyPort").setText(port);
    rig.Click("ButtonSubmit");

    QCOMPARE(rig.Boxes.size(), size_t(1));
    QCOMPARE(rig.Boxes[0].Kind, TMessageKind::Error);
    QCOMPARE(rig.Boxes[0].Caption, ToQString(AppTitle));
    QCOMPARE(rig.Boxes[0].Text, QString::fromUtf8("'%1' は整数ではありません").arg(port));
    QVERIFY(rig.Option().isVisible());
    // The good values have reached the settings in memory although the dialog stays open. The port
    // is still the rig's 8080, and the file is untouched.
    QCOMPARE(rig.Settings().LogPath(), "/tmp/logs/");
    QVERIFY(rig.Settings().ProxyEnabled);
    QCOMPARE(rig.Settings().ProxyAddress, "cache.example");
    QCOMPARE(rig.Settings().ProxyPort, 8080);
    QCOMPARE(ReadFile(rig.IniPath()), rig.SavedFile);
  }

  void CancelTakesNothing() {
    TOptionRig rig;
    const std::string logPath = rig.Settings().LogPath();
    rig.Option().show();
    rig.Edit("EditSaveVLog").setText("/tmp/elsewhere");
    rig.Proxy().click();
    // 1 is a valid port, so only Cancel can be the reason that 8080 stays.
    rig.Edit("EditProxyPort").setText("1");
    rig.Click("ButtonCancel");

    QVERIFY(!rig.Option().isVisible());
    QCOMPARE(rig.Settings().LogPath(), logPath);
    QVERIFY(!rig.Settings().ProxyEnabled);
    QCOMPARE(rig.Settings().ProxyPort, 8080);
    QCOMPARE(ReadFile(rig.IniPath()), rig.SavedFile);
  }

  // A QDialog by default closes on Escape and lets Enter press a button, above all the focused
  // one. Each of the two buttons therefore gets the focus and all three keys, and the dialog must
  // survive all six presses.
  void EnterAndEscapeCloseNothing() {
    TOptionRig rig;
    rig.Option().show();
    for (const char* button : {"ButtonSubmit", "ButtonCancel"}) {
      QWidget& focused = Control<QWidget>(rig.Option(), button);
      focused.setFocus();
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(&focused, key);
        QVERIFY(rig.Option().isVisible());
      }
    }
    QCOMPARE(ReadFile(rig.IniPath()), rig.SavedFile);
  }

  void AFolderChosenInTheBrowserStaysAfterCancel() {
    TOptionRig rig;
    const std::string oldLogPath = rig.Settings().LogPath();
    // The old folder has to exist on disk, or the browser would be given an empty start folder
    // instead of this path.
    std::filesystem::create_directories(oldLogPath);
    QStringList captions, starts;
    std::optional<QString> answer = "/tmp/chosen";
    // The handler holds references to this test's locals, so changing answer later changes its
    // reply, and it has to be removed before they go out of scope.
    SetSelectDirectoryHandler([&](QWidget*, const QString& Caption, const QString& Start) {
      captions << Caption;
      starts << Start;
      return answer;
    });
    rig.Option().show();
    rig.Click("ButtonSelectDir");
    QCOMPARE(rig.Settings().LogPath(), "/tmp/chosen/");
    QCOMPARE(rig.Edit("EditSaveVLog").text(), "/tmp/chosen/");

    // A browser that is cancelled changes nothing; one whose start folder is
    // missing starts nowhere in particular.
    answer.reset();
    rig.Click("ButtonSelectDir");
    QCOMPARE(rig.Settings().LogPath(), "/tmp/chosen/");
    rig.Click("ButtonCancel");
    SetSelectDirectoryHandler({});

    QCOMPARE(captions.value(0), QString::fromUtf8("村ログを保存するフォルダを選択して下さい。"));
    // The first call starts in the old folder, which was created above. The second starts with "",
    // because the test never creates /tmp/chosen.
    QCOMPARE(starts, (QStringList{ToQString(oldLogPath), ""}));
    QCOMPARE(rig.Settings().LogPath(), "/tmp/chosen/");
    // The chosen folder lives in memory only: Cancel does not take it back, and nothing has
    // written it to the file.
    QCOMPARE(rig.Reloaded().LogPath(), oldLogPath);
  }

  void TheMenuCommandShowsItModally() {
    TOptionRig rig;
    bool modal = false;
    // The trigger below does not return while the dialog is open, so this must be queued first and
    // must close the dialog itself. The result goes into a variable that is checked after the
    // trigger has returned.
    QTimer::singleShot(0, [&] {
      modal = rig.Option().isVisible() && rig.Option().isModal();
      rig.Click("ButtonCancel");
    });
    Control<QAction>(rig.Main(), "ActToolOption").trigger();
    QVERIFY(modal);
    QVERIFY(!rig.Option().isVisible());
  }
};

QTEST_MAIN(OptionFormTest)
#include "OptionForm_test.moc"
