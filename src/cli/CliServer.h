// naveko-cli server: a server of naveko.ini added, changed, removed or shown from the
// terminal, with the checks and messages of the desktop program's server dialog.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/NVKSysUtils.h"

// args are the words after "server" as the terminal gave them (UTF-8):
//   add ID --name NAME --url URL [--filter-layout N] [--query-vid F] [--query-turn F]
//       [--query-page-no F] [--query-row F]
//   set ID KEY VALUE     (KEY as naveko.ini names it, e.g. ServerName)
//   remove ID
//   show ID              (KEY=VALUE lines on out, the file's keys in its order)
// add, set and remove take the single-instance lock, so that a running program cannot
// save over them later. Returns CliExitOK, CliExitUsage (with the reason on err) for a
// wrong command line, an unknown server or a record the checks refuse, CliExitJobFailed
// when naveko.ini cannot be written, CliExitAlreadyRunning while another copy runs.
int RunServerCommand(const std::vector<std::string>& args, const TProgramFolders& folders,
                     std::ostream& out, std::ostream& err);
