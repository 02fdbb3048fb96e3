// The command line of naveko-cli.
#pragma once

#include <string>
#include <vector>

#include "config/NVKSysUtils.h"

enum class TCliCommandKind {
  Get,
  Batch,
  Servers,
  Server,
  Verify,
  List,
  Index,
  Discover,
  Mirror,
  Help,
  Version
};

// How much a run prints, and whether a batch ends at its first line that is not saved.
struct TCliOptions {
  bool Quiet = false;        // errors and the summary only
  bool Verbose = false;      // the HTTP client's status texts as well
  bool StopOnError = false;  // batch, mirror: end at the first village that is not saved
  bool Resume = false;       // batch: villages saved whole are passed over (mirror always)
  bool NoWarc = false;       // no WARC file for this run's villages
  bool Json = false;         // list: one JSON object per line and village
  // batch, mirror: villages archived at once, never two of one host; 0: one per host.
  int Jobs = 1;
};

struct TCliCommand {
  TCliCommandKind Kind = TCliCommandKind::Help;
  std::string ID;                // get, verify, discover: the server's ID, CP932
  int Vid = 0;                   // get, verify: the village number, 1 or more
  std::string BatchFile;         // batch: the file's path, CP932
  std::string Folder;            // verify: a village folder's path, CP932
  std::string ListFile;          // discover: the file for the batch lines, CP932; empty: the output
  std::vector<std::string> IDs;  // mirror: the servers' IDs, CP932
  std::vector<std::string> ServerArgs;  // server: the words after it, UTF-8
  TCliOptions Options;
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

// The arguments after the program's name, as the terminal gave them (UTF-8). Options may
// stand before, between or after the operands; "--" ends them.
TCliCommand ParseCliCommand(const std::vector<std::string>& args);

// A village number as get and the batch lines take it: an integer as the settings read
// one, 1 or more. False when the text is none.
bool ParseVillageNumber(const std::string& text, int& vid);
// Why a text is no village number, CP932.
std::string BadVillageNumberMessage(const std::string& text);

// A usage error as printed: the message, then where to find the full usage, on two lines
// (CP932, without the final line end).
std::string CliUsageErrorText(const std::string& message);

// The text of --help, UTF-8.
std::string CliUsageText();
