// naveko-cli with a clock that jumps to the end of every wait: the program as a process,
// without the real seconds between requests.
#include <atomic>

#include "cli/CliMain.h"

namespace {

class TJumpingClock : public ITickClock {
 public:
  TimePoint Now() override { return FNow; }
  void SleepUntil(TimePoint until, const volatile std::sig_atomic_t& stop) override {
    if (stop == 0 && until > FNow) FNow = until;
  }

 private:
  TimePoint FNow{};
};

}  // namespace

int main(int argc, char** argv) {
  TJumpingClock clock;
  return CliMain(argc, argv, clock);
}
