// A batch file as naveko-cli reads it: each line becomes a step that names its line
// number, so that whatever cannot be carried out is reported as FILE:LINE and the batch
// goes on. The file format is the desktop program's; what differs is that nothing is
// dropped in silence.
#pragma once

#include <string>
#include <vector>

#include "config/NVKIniFile.h"
#include "engine/BatchLine.h"

// naveko-cli passes over a line of blanks, and a UTF-8 byte-order mark before the first
// line (a file saved by an editor that writes one).
inline constexpr TBatchRules CliBatchRules{true, true};

struct TCliBatchStep {
  enum class TKind {
    Job,       // archive village Vid of the server Server
    PassOver,  // a line that is not carried out: Message says why
    Note,      // reported, then the batch goes on as if it were not there
    Exit,      // "!EXIT": the batch ends here
  };
  TKind Kind = TKind::Job;
  int Line = 0;         // 1-based
  TKVRServer Server;    // Job
  int Vid = 0;          // Job
  std::string Message;  // PassOver, Note: CP932
};

// The steps of a batch file's bytes (CP932) with the configured servers. Blank lines and
// the window commands "!MINI" and "!RESTORE" give no step.
std::vector<TCliBatchStep> ReadCliBatch(const std::string& bytes,
                                        const std::vector<TKVRServer>& servers);

// "unknown server ID: XX (configured: HN, TEST)", CP932.
std::string UnknownServerMessage(const std::string& id, const std::vector<TKVRServer>& servers);
