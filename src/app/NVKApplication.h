#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/NVKSysUtils.h"

class TFormAboutApp;
class TFormDebugDownload;
class TFormMain;
class TFormOption;

// The program's four windows, each created once for the whole run, in this
// order: the main window (shown as soon as it is complete), the about box, the
// debug window (its creation ends the start-up phase) and the options dialog.
class TNVKForms {
 public:
  // appDir holds the folders of naveko.ini and of the log; args are the program's
  // arguments after its name, CP932.
  TNVKForms(const TProgramFolders& appDir, const std::vector<std::string>& args);
  ~TNVKForms();

  std::unique_ptr<TFormMain> FormMain;
  std::unique_ptr<TFormAboutApp> FormAboutApp;
  std::unique_ptr<TFormDebugDownload> FormDebugDownload;
  std::unique_ptr<TFormOption> FormOption;
};

// Qt's own texts (the folder browser, the buttons of message boxes) in the
// language of the system's locale, or in Japanese, the language of every other
// text of the program, when Qt has no translation for it.
void InstallQtTranslations();

// The desktop entry that launches the program, without ".desktop"; the window's class
// (X11) and app ID (Wayland) name it, so the desktop groups the window with its launcher.
inline const char* DesktopEntryName = "org.naveko.naveko";
inline const char* WindowClassName = "naveko";
void SetDesktopIdentity();

// The program entry: the single-instance guard, then the windows and the event
// loop. Returns the program's exit code.
int RunNaveko(int& argc, char** argv, const TProgramFolders& appDir);
