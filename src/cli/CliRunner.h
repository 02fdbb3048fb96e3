// naveko-cli's event loop: the engine created as the main window creates it, the command
// carried out as the window's start button or the batch would, and the one-second tick
// driven from a clock until no timer is left running.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/TerminalWindow.h"
#include "engine/DownloadEngine.h"

class ITickClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ITickClock() = default;
  virtual TimePoint Now() = 0;
  // Returns at `until`, or soon after `stop` has become non-zero.
  virtual void SleepUntil(TimePoint until, const volatile std::sig_atomic_t& stop) = 0;
};

class TSteadyTickClock : public ITickClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint until, const volatile std::sig_atomic_t& stop) override;
};

class TCliRunner {
 public:
  // stopSignal: the number of the stop signal received (SIGINT, SIGTERM), 0 while none.
  TCliRunner(TTerminalWindow& window, ITickClock& clock,
             const volatile std::sig_atomic_t& stopSignal);

  // Carries out get, batch or servers with the settings and log folder of folders and
  // returns the exit status.
  int Run(const TCliCommand& command, const TProgramFolders& folders);

  TDownloadEngine& Engine() { return FEngine; }

 private:
  // One entry into the engine, with the application's error box for what leaves it.
  bool Call(const std::function<void()>& entry);
  void ListServers();
  void ListLibrary();
  bool WriteIndex();
  bool StartGet(const TCliCommand& command);
  void RunTimer();
  int ExitStatus() const;

  TTerminalWindow& FWindow;
  ITickClock& FClock;
  const volatile std::sig_atomic_t& FStopSignal;
  TDownloadEngine FEngine;
  bool FFailed = false;
};
