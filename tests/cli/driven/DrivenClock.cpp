#include "DrivenClock.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace {

// How often a wait looks at the stop signal and the hold file.
constexpr std::chrono::milliseconds Poll{10};

}  // namespace

TVirtualClock::TVirtualClock(std::filesystem::path hold, std::filesystem::path publish)
    : FHold(std::move(hold)), FPublish(std::move(publish)) {
  Publish();
}

ITickClock::TimePoint TVirtualClock::Now() {
  std::lock_guard lock(FLock);
  return FNow;
}

long long TVirtualClock::Millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
}

void TVirtualClock::SleepUntil(TimePoint until, const TStopFlag& stop) {
  if (!FHold.empty() && std::filesystem::exists(FHold)) {
    while (stop == 0) std::this_thread::sleep_for(Poll);
    return;
  }
  std::unique_lock lock(FLock);
  const auto wake = FWakes.insert(until);
  MoveIfAllWait();
  while (FNow < until && stop == 0) FMoved.wait_for(lock, Poll);
  FWakes.erase(wake);
}

void TVirtualClock::AddLane() {
  std::lock_guard lock(FLock);
  ++FLanes;
}

void TVirtualClock::RemoveLane() {
  std::lock_guard lock(FLock);
  --FLanes;
  MoveIfAllWait();
}

void TVirtualClock::MoveIfAllWait() {
  // A thread that runs alone is a lane of its own.
  if (FWakes.empty() || static_cast<int>(FWakes.size()) < std::max(FLanes, 1)) return;
  // A lane whose time has come may not have left its wait yet: the clock stays for it.
  if (*FWakes.begin() <= FNow) return;
  FNow = *FWakes.begin();
  Publish();
  FMoved.notify_all();
}

void TVirtualClock::Publish() const {
  if (FPublish.empty()) return;
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(FNow.time_since_epoch()).count();
  std::filesystem::path part = FPublish;
  part += ".part";
  std::ofstream(part, std::ios::trunc) << ms;
  std::error_code ignored;  // a test that reads no time finds the file missing
  std::filesystem::rename(part, FPublish, ignored);
}
