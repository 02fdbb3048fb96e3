#include "DrivenClock.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// How often a wait looks at the stop signal and the hold file.
constexpr std::chrono::milliseconds Poll{10};

// The text replaces the file whole: a reader finds the old text or the new one.
void WriteAtomically(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path part = file;
  part += ".part";
  std::ofstream(part, std::ios::trunc) << text;
  std::error_code ignored;  // a test that reads nothing finds the file missing
  std::filesystem::rename(part, file, ignored);
}

}  // namespace

TVirtualClock::TVirtualClock(std::filesystem::path hold, std::filesystem::path publish)
    : FHold(std::move(hold)), FPublish(std::move(publish)) {
  Publish();
  PublishWorking();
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
  PublishWorking();
  while (FNow < until && stop == 0) FMoved.wait_for(lock, Poll);
  FWakes.erase(wake);
  PublishWorking();
}

void TVirtualClock::AddLane() {
  std::lock_guard lock(FLock);
  ++FLanes;
  PublishWorking();
}

void TVirtualClock::RemoveLane() {
  std::lock_guard lock(FLock);
  --FLanes;
  MoveIfAllWait();
  PublishWorking();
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
  WriteAtomically(FPublish, std::to_string(ms));
}

void TVirtualClock::PublishWorking() const {
  if (FPublish.empty()) return;
  const auto later = std::distance(FWakes.upper_bound(FNow), FWakes.end());
  std::filesystem::path file = FPublish;
  file += ".working";
  WriteAtomically(file, std::to_string(std::max<long>(std::max(FLanes, 1) - later, 0)));
}
