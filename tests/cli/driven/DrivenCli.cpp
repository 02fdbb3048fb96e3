// naveko-cli on the virtual clock (DrivenClock.h): the program as a process, without the real
// seconds between requests. NAVEKO_DRIVEN_HOLD names the clock's hold file,
// NAVEKO_DRIVEN_CLOCK the file where it publishes its time.
#include <cstdlib>

#include "DrivenClock.h"
#include "cli/CliMain.h"

namespace {

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  TVirtualClock clock(FromEnvironment("NAVEKO_DRIVEN_HOLD"),
                      FromEnvironment("NAVEKO_DRIVEN_CLOCK"));
  return CliMain(argc, argv, clock);
}
