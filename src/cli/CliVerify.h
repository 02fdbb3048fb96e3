// naveko-cli verify: the offline check of a saved village, reported on the terminal. It
// reads the settings and the saved files only: it writes nothing and makes no request, so
// it may run beside a job.
#pragma once

#include <ostream>
#include <string>

#include "cli/CliCommand.h"
#include "config/NVKSysUtils.h"

// The village named by command (a folder, or a server ID and a village number with the
// program's settings in folders) checked: one line on out for each reference that
// leads to no saved file, then the summary line, then one line for each file of its
// manifest that is missing or differs (or for a manifest missing or unreadable), all
// UTF-8. Returns CliExitOK when nothing is dead and every file is as saved,
// CliExitJobFailed otherwise, CliExitUsage (with the reason on err) for an unknown server,
// a number that is no integer or a folder that holds no saved village.
int RunVerify(const TCliCommand& command, const TProgramFolders& folders, std::ostream& out,
              std::ostream& err);
