// naveko-cli with a clock that jumps to the end of every wait: the program as a process,
// without the real seconds between requests.
// With NAVEKO_DRIVEN_HOLD naming a file, the clock stops once that file exists: the wait
// that begins then lasts until a signal, so a test can meet the program between two
// requests (the file being the page saved last before that moment).
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli/CliMain.h"

namespace {

class TJumpingClock : public ITickClock {
 public:
  explicit TJumpingClock(const char* hold) : FHold(hold ? hold : "") {}

  TimePoint Now() override { return FNow; }
  void SleepUntil(TimePoint until, const volatile std::sig_atomic_t& stop) override {
    if (!FHold.empty() && std::filesystem::exists(FHold))
      while (stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stop == 0 && until > FNow) FNow = until;
  }

 private:
  TimePoint FNow{};
  std::filesystem::path FHold;
};

}  // namespace

int main(int argc, char** argv) {
  TJumpingClock clock(std::getenv("NAVEKO_DRIVEN_HOLD"));
  return CliMain(argc, argv, clock);
}
