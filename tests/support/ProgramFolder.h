#pragma once
// A temporary program folder with its own naveko.ini and log folder, and XDG_CONFIG_HOME
// pointed inside it, so a test touches nothing of the user's.

#include <string>
#include <vector>

#include "TempFolder.h"

class TProgramFolder {
 public:
  TProgramFolder();

  const std::string& Dir() const { return FFolder.Dir(); }  // ends with "/"
  std::string LogDir() const { return Dir() + "log/"; }

  // The archive a job makes: the plain one, as the tests of the plain job expect, or the
  // complete one (the program's default).
  enum class TArchive { Plain, Complete };
  // naveko.ini with the log folder, the interval, the archive and the given server sections.
  void WriteIni(const std::string& servers, int downloadInterval = 10,
                TArchive archive = TArchive::Plain) const;
  static std::string ServerSection(const std::string& id, const std::string& url,
                                   int filterLayout = 0);
  // A file of the program folder (a batch file, say), relative to Dir.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;

  // Every file below the log folder, relative to it, sorted.
  std::vector<std::string> LogFiles() const;

 private:
  TTempFolder FFolder;
};
