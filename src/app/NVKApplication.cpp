#include "app/NVKApplication.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <optional>

#include "app/AboutAppForm.h"
#include "app/DebugDownloadForm.h"
#include "app/MainForm.h"
#include "app/NVKAppUtils.h"
#include "app/OptionForm.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKSysUtils.h"

TNVKForms::TNVKForms(const TProgramFolders& appDir, const std::vector<std::string>& args) {
  // The icon lives in a static library, whose resources are linked in only on request.
  Q_INIT_RESOURCE(naveko);
  QApplication::setWindowIcon(QIcon(":/naveko/naveko.png"));
  FormMain = std::make_unique<TFormMain>(appDir, args);
  FormMain->BecomeMainWindow();
  // The other windows have the main window as parent: they group with it on the desktop.
  FormAboutApp = std::make_unique<TFormAboutApp>(FormMain.get());
  FormMain->FormAboutApp = FormAboutApp.get();
  FormDebugDownload =
      std::make_unique<TFormDebugDownload>(FormMain.get(), [this](TFormDebugDownload& debug) {
        FormMain->FormDebugDownload = &debug;
        FormMain->EndStarting();
      });
  FormOption = std::make_unique<TFormOption>(FormMain.get(), FormMain->Engine().Settings());
  FormMain->FormOption = FormOption.get();
}

// The members go in reverse order: the main window, which the others use, last.
TNVKForms::~TNVKForms() = default;

void InstallQtTranslations() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(qApp);
  if (translator->load(QLocale(), "qtbase", "_", folder) ||
      translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_", folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

void SetDesktopIdentity() {
  QCoreApplication::setApplicationName(WindowClassName);
  QGuiApplication::setDesktopFileName(DesktopEntryName);
}

int RunNaveko(int& argc, char** argv, const TProgramFolders& appDir) {
  QApplication application(argc, argv);
  SetDesktopIdentity();
  InstallQtTranslations();
  // The guard comes before any window; the box needs the application object.
  std::optional<TNVKSingleInstance> instance;
  RunGuarded(nullptr, [&] { instance.emplace(MutexName); });
  if (!instance) return 1;  // the lock file could not be used; the box said why
  if (instance->AnotherRunning()) {
    ShowMessageBox(nullptr, TMessageKind::Error, ToQString(SCaptionError),
                   ToQString(FormatS(SMultipleInstance, AppTitle)));
    return 0;
  }
  std::vector<std::string> args;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(FromQString(arguments[i]));
  TNVKForms forms(appDir, args);
  return QApplication::exec();
}
