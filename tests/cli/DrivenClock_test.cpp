// The virtual clock that engines side by side share: it moves only when every lane waits,
// to the earliest wake time, and publishes each time it reaches.
#include "DrivenClock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "TestFiles.h"

using namespace std::chrono_literals;

namespace {

ITickClock::TimePoint At(std::chrono::milliseconds ms) { return ITickClock::TimePoint(ms); }

TEST(DrivenClock, AThreadAloneJumpsToTheEndOfEveryWait) {
  TVirtualClock clock;
  const TStopFlag stop{0};
  clock.SleepUntil(At(10s), stop);
  EXPECT_EQ(clock.Millis(), 10'000);
  clock.SleepUntil(At(4s), stop);  // a time gone by
  EXPECT_EQ(clock.Millis(), 10'000);
}

// Two lanes that wake at their own times, in the order of those times; a lane that works
// holds the clock, however long it takes.
TEST(DrivenClock, LanesWakeInTheOrderOfTheirTimesAndAWorkingLaneHoldsTheClock) {
  TTempFolder folder;
  const std::filesystem::path published = folder.Path() / "clock";
  TVirtualClock clock({}, published);
  EXPECT_EQ(ReadFile(published), "0");
  const TStopFlag stop{0};
  std::mutex lock;
  std::vector<std::string> wakes;
  auto lane = [&](const char* name, std::vector<int> seconds, std::chrono::milliseconds work) {
    for (int s : seconds) {
      clock.SleepUntil(At(std::chrono::seconds(s)), stop);
      std::lock_guard hold(lock);
      wakes.push_back(name + std::to_string(clock.Millis() / 1000) + "=" + ReadFile(published));
    }
    std::this_thread::sleep_for(work);
    clock.RemoveLane();
  };
  clock.AddLane();
  clock.AddLane();
  {
    // B works for a while at 8 s: A, due at 10 s, waits for it.
    std::jthread a(lane, "A", std::vector{5, 10}, 0ms);
    std::jthread b(lane, "B", std::vector{3, 8}, 200ms);
  }
  EXPECT_EQ(wakes, (std::vector<std::string>{"B3=3000", "A5=5000", "B8=8000", "A10=10000"}));
}

// While one lane works, a test sees when every other lane has gone into its wait.
TEST(DrivenClock, ItPublishesHowManyLanesAreNotWaiting) {
  TTempFolder folder;
  const std::filesystem::path published = folder.Path() / "clock";
  const std::filesystem::path working = folder.Path() / "clock.working";
  TVirtualClock clock({}, published);
  TStopFlag stop{0};
  clock.AddLane();
  clock.AddLane();
  EXPECT_EQ(ReadFile(working), "2");
  std::jthread waiting([&] { clock.SleepUntil(At(5s), stop); });
  for (int poll = 0; poll < 500 && ReadFile(working) != "1"; ++poll)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ReadFile(working), "1");
  stop = 2;
  waiting.join();
  EXPECT_EQ(ReadFile(working), "2");
}

TEST(DrivenClock, AStopEndsAWaitThatTheOtherLaneHolds) {
  TVirtualClock clock;
  TStopFlag stop{0};
  clock.AddLane();
  clock.AddLane();
  std::jthread waiting([&] { clock.SleepUntil(At(5s), stop); });
  std::this_thread::sleep_for(50ms);
  stop = 2;
  waiting.join();
  EXPECT_EQ(clock.Millis(), 0);
}

}  // namespace
