#pragma once
// An engine on a recorder window in a temporary program folder, driven by plain calls of
// the tick.

#include <atomic>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "RecorderWindow.h"
#include "config/NVKSysUtils.h"
#include "engine/DownloadEngine.h"

struct TEngineRig {
  TProgramFolder Folder;
  TRecorderWindow Window;
  TDownloadEngine Engine{Window};
  std::atomic<int> Ticks{0};
  // What the library's index page could not take after a tick, as a front end reports it.
  std::vector<std::string> Warnings;

  // The program's start: the main window's creation with the program's arguments, then the
  // debug window's, which ends the start-up phase.
  void Create(const std::vector<std::string>& args = {});
  // The start button with village vid of the first server.
  void Start(int vid);
  // Ticks while the timer is on, at most maxTicks, and keeps the library's index page after
  // each tick as the front ends do. Returns the message of a failure that left a tick (the
  // program's error box), or empty; the timer is off after one.
  std::string Run(int maxTicks = 100000);
  // The message of a failure that leaves f, or empty.
  template <typename F>
  static std::string ErrorOf(F&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "";
  }
};

// UTF-8 literal to CP932, for expected texts.
std::string SJ(const std::string& utf8);
