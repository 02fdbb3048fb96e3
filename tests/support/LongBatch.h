#pragma once
// A batch of 300 jobs over three servers, driven by the tick: finished villages, villages
// that have not ended and a server whose robots.txt refuses the game. A stopped job leaves
// the rest of the batch waiting, so the user starts one more job, as the window allows, and
// the batch goes on at its end. The robustness test checks what it leaves; a benchmark
// measures its memory.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EngineRig.h"
#include "VillageServer.h"

struct TLongBatch {
  // The servers, the batch file and the engine started on it.
  TLongBatch();
  // Ticks the batch to its end, starting one job after each stop, and calls afterTick
  // after every tick. Returns early at a stop beyond the batch's stopping lines, with
  // batch lines left.
  void Run(const std::function<void()>& afterTick = {});

  TVillageServer First, Second, Refusing;
  std::atomic<int> JobsStarted{0};                    // robots.txt asked for
  std::vector<std::pair<std::string, int>> Finished;  // server ID, village
  int Stops = 0;                                      // the batch's stopping lines
  int Restarts = 0;                                   // jobs started after a stop
  std::vector<std::string> Errors;                    // failures that left a tick
  TEngineRig Rig;
};
