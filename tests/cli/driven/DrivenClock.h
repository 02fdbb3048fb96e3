#pragma once
// The clock of naveko-cli-driven, the benchmarks and the in-process tests: one virtual clock
// for every engine of the process. It moves only when every lane waits, and then to the
// earliest time that one of them waits for, so whole batches take no real seconds and the
// distance between two requests on it is exact.
// A file named to publish the time gets the clock's milliseconds since its epoch, as
// decimal text, atomically at the start and each time it moves: fixture servers in another
// process stamp their request logs with it. Beside it, the same name plus ".working" gets the
// number of lanes that are not waiting for a later time each time it changes: a test that
// holds one lane's answer sees when every other lane has gone into its wait, so that
// whatever they fetched is saved. With a hold file named, the clock stops once that
// file exists: a wait that begins then lasts until a stop signal, so that a test can meet the
// program between two requests.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "cli/CliRunner.h"

class TVirtualClock : public ITickClock {
 public:
  explicit TVirtualClock(std::filesystem::path hold = {}, std::filesystem::path publish = {});

  TimePoint Now() override;
  void SleepUntil(TimePoint until, const TStopFlag& stop) override;
  void AddLane() override;
  void RemoveLane() override;

  // The clock's time in milliseconds since its epoch.
  long long Millis();

 private:
  // Moves to the earliest wake time when every lane waits (with the lock held).
  void MoveIfAllWait();
  void Publish() const;
  // The lanes that are not waiting for a later time, published (with the lock held).
  void PublishWorking() const;

  const std::filesystem::path FHold;
  const std::filesystem::path FPublish;
  std::mutex FLock;
  std::condition_variable FMoved;
  TimePoint FNow{};
  int FLanes = 0;
  std::multiset<TimePoint> FWakes;  // one entry per lane that waits for the time
};
