/*
 * Drives the engine by calling its timer tick in a loop, without waiting for a real timer, and
 * collects what the index upkeep reports.
 */
#include "EngineRig.h"

#include "config/NVKTextCodec.h"
#include "engine/LibraryUpkeep.h"

void TEngineRig::Create(const std::vector<std::string>& args) {
  Engine.FormCreate(Folder.Dir(), args);
  Engine.EndStarting();
}

void TEngineRig::Start(int vid) { Engine.StartDownload(Engine.Servers().at(0), vid); }

std::string TEngineRig::Run(int maxTicks) {
  for (int i = 0; i < maxTicks && Engine.State().TimerEnabled; ++i) {
    ++Ticks;
    std::string error = ErrorOf([this] { Engine.TimerDownloadIntervalTimer(); });
    // The upkeep also runs after a failed tick, so its warning is kept before the error ends the
    // run.
    if (const std::optional<std::string> warning = KeepLibraryIndex(Engine))
      Warnings.push_back(*warning);
    if (!error.empty()) return error;
  }
  return "";
}

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }
