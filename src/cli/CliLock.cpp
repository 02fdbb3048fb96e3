/*
 * Turns the two ways of not getting the program-wide lock, an exception and a running copy, into a
 * message and an exit status; nullopt means go on.
 */
#include "cli/CliLock.h"

#include "cli/CliCommand.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

std::optional<int> TakeProgramLock(std::optional<TNVKSingleInstance>& guard, std::ostream& err) {
  try {
    guard.emplace(MutexName);
  } catch (const Exception& e) {
    err << "naveko-cli: " << CP932ToUTF8(e.Message) << "\n";
    return CliExitJobFailed;
  }
  if (!guard->AnotherRunning()) return std::nullopt;
  err << "naveko-cli: " << CP932ToUTF8(FormatS(SMultipleInstance, AppTitle)) << "\n";
  return CliExitAlreadyRunning;
}
