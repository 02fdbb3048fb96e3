// The command line of naveko-cli.
#pragma once

#include <string>
#include <vector>

#include "config/NVKSysUtils.h"

enum class TCliCommandKind { Get, Batch, Servers, Verify, List, Index, Help, Version };

struct TCliCommand {
  TCliCommandKind Kind = TCliCommandKind::Help;
  std::string ID;         // get, verify: the server's ID, CP932
  std::string Vid;        // get, verify: the village number as typed, CP932
  std::string BatchFile;  // batch: the file's path, CP932
  std::string Folder;     // verify: a village folder's path, CP932
  bool Resume = false;    // batch --resume: villages saved whole are passed over
};

// The exit statuses of the program.
enum TCliExitStatus {
  CliExitOK = 0,
  CliExitJobFailed = 1,
  CliExitUsage = 2,
  CliExitAlreadyRunning = 3,
};

// The arguments did not form a command; Message says why, in CP932.
class ECliUsage : public Exception {
 public:
  using Exception::Exception;
};

// The arguments after the program's name, as the terminal gave them (UTF-8).
TCliCommand ParseCliCommand(const std::vector<std::string>& args);

// The text of --help, UTF-8.
std::string CliUsageText();
