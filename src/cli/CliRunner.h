// naveko-cli's event loop: the engine created as the main window creates it, each village
// of the command started as the window's start button starts it, and the one-second tick
// driven from a clock until the job has ended. The batch file is read here, not by the
// engine, so that the batch goes on after a village that fails.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "cli/CliBatch.h"
#include "cli/CliCommand.h"
#include "cli/CliDiscover.h"
#include "cli/CliProgress.h"
#include "cli/CliSummary.h"
#include "cli/TerminalWindow.h"
#include "engine/DownloadEngine.h"

// The number of the stop signal received (SIGINT, SIGTERM), 0 while none. Set by the signal
// handler and read by every thread that runs a village.
using TStopFlag = std::atomic<int>;

class ITickClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ITickClock() = default;
  // Safe to call from several threads at once.
  virtual TimePoint Now() = 0;
  // Returns at `until`, or soon after `stop` has become non-zero.
  virtual void SleepUntil(TimePoint until, const TStopFlag& stop) = 0;
  // A lane is a thread that runs villages and sleeps on this clock beside other lanes. Each
  // is added before any of them starts and removed when it has no more work; a thread that
  // runs alone needs neither.
  virtual void AddLane() {}
  virtual void RemoveLane() {}
};

class TSteadyTickClock : public ITickClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint until, const TStopFlag& stop) override;
};

class TCliLanes;

class TCliRunner {
 public:
  TCliRunner(TTerminalWindow& window, ITickClock& clock, const TStopFlag& stopSignal);

  // Carries out get, batch or servers with the settings and log folder of folders and
  // returns the exit status.
  int Run(const TCliCommand& command, const TProgramFolders& folders);

  TDownloadEngine& Engine() { return FEngine; }

  // The runner of a lane beside others (TCliLanes), on the lane's own thread: its engine is
  // set up as Run sets up its own. False when the settings could not be read; the failure
  // has been shown. The library's index page needs no care here: its writers take turns
  // through a lock of their own, between threads as between processes.
  bool BeginLane(const TCliCommand& command, const TProgramFolders& folders);
  void RunSteps(const std::vector<TCliBatchStep>& steps, const std::string& batchFile,
                bool stopOnError);
  void RunMirror(const std::vector<TKVRServer>& servers, bool stopOnError);
  const TCliSummary& Summary() const { return FSummary; }
  bool StoppedBySignal() const { return FStoppedBySignal; }
  // The running village's part of the lanes' status line.
  TCliLaneStatus LaneStatus();

 private:
  // One entry into the engine; the message of what leaves it is caught and returned.
  std::optional<std::string> Call(const std::function<void()>& entry);
  void ListServers();
  // The steps of get or batch; nullopt after a usage error, which has been reported.
  std::optional<std::vector<TCliBatchStep>> Steps(const TCliCommand& command);
  // The settings of the command's jobs (in memory only), the stop signal's hold on
  // requests, and the end of the start-up phase.
  void PrepareJobs(const TCliCommand& command);
  // get, batch or mirror with --jobs other than 1: the villages go to lanes side by side.
  void RunLanes(const TCliCommand& command, const TProgramFolders& folders,
                const std::vector<TKVRServer>& servers, const std::vector<TCliBatchStep>& steps);
  TCliJobReport RunJob(const TCliBatchStep& step, const std::string& where);
  // Ticks until the job has ended or a stop signal came. True when a failure left a tick
  // after the signal: the job then counts as stopped, as the log says.
  bool RunTimer();
  // Waits one interval, so that the next job's first request keeps its distance from the
  // request that ended the job before.
  void WaitAfterStoppedJob();
  // The engine's view of the job for the status line.
  TCliJobPosition Position() const;
  // The servers of discover or mirror; nullopt after an unknown ID, which has been reported.
  std::optional<std::vector<TKVRServer>> ListedServers(const TCliCommand& command);
  // Reads the server's list as a job runs; nullopt when it found no village, and then the
  // failure is in the summary.
  std::optional<TDiscoveryResult> Discover(const TKVRServer& server);
  int RunDiscover(const TKVRServer& server, const std::string& listFile);
  void PrintSummary(const ITickClock::TimePoint& started);
  // The saved villages as a table below a header line, or as JSON Lines.
  void ListLibrary(bool json);
  bool WriteIndex();

  TTerminalWindow& FWindow;
  ITickClock& FClock;
  const TStopFlag& FStopSignal;
  TDownloadEngine FEngine;
  TCliProgress FProgress;
  TCliSummary FSummary;
  long long FJobFirstRequest = 0;
  bool FPauseBeforeJob = false;
  bool FDiscovering = false;  // a server's list is read: the status line tells of it
  // A stop signal ended a job or left lines of the command undone.
  bool FStoppedBySignal = false;
  // While the batch's lines are read for lanes: they take its villages.
  TCliLanes* FLanes = nullptr;
};
