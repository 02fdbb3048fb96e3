// The batch runner over any batch file, from the main window's creation through the end
// of start-up to its last line. Every job it starts is stopped right after its start (the
// runner is called again as at the end of a job), so no request ever goes out; the
// configured servers point at the discard port of 127.0.0.1 besides.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/BatchJob.h"
#include "engine/DownloadJob.h"
#include "net/NVKHTTP.h"

namespace {

const char* const kIDs[] = {"kvr", "B", " c"};

const std::string& AppFolder() {
  static const std::string folder = [] {
    const std::string dir = fuzz::ScratchFolder() + "app/";
    ForceDirectories(dir);
    std::string ini = "[Grobal]\r\nVersion=1\r\nLogPath=\"" + fuzz::ScratchFolder() +
                      "log/\"\r\nDownloadInterval=10\r\n";
    for (const char* id : kIDs)
      ini += std::string("[Server_") + id + "]\r\nServerName=\"" + id +
             "\"\r\nURL=\"http://127.0.0.1:9/kvr/sow.cgi\"\r\n";
    fuzz::WriteAll(dir + "naveko.ini", ini);
    return dir;
  }();
  return folder;
}

bool IsGetLine(const std::string& line) { return UpperCase(line).starts_with("!GET "); }

// One call of the runner; false when the conversion error left it.
bool Run(TBatchRunner& runner, void (TBatchRunner::*call)()) {
  try {
    (runner.*call)();
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string batch = fuzz::AsText(data, size);
  const std::string batchPath = fuzz::ScratchFolder() + "batch.txt";
  fuzz::WriteAll(batchPath, batch);
  const std::vector<std::string> lines = SplitLines(batch);
  size_t exits = 0;
  for (const std::string& line : lines) exits += UpperCase(line) == "!EXIT";

  // The main window's creation, as the engine's facade runs it.
  fuzz::TNullWindow window;
  TNVKIniFile settings(AppFolder() + "naveko.ini");
  settings.Load(AppFolder());
  TNVKHTTP http;
  TDownloadJob job(window, settings, http);
  TBatchRunner runner(job);
  runner.BeginStarting();
  job.SetCountdown(settings.DownloadInterval());
  runner.LoadBatchJob({batchPath});
  job.SetReady(true);
  runner.ExecuteBatchJob();
  // Start-up carries out the window commands only and stops at the first job line.
  FUZZ_CHECK(job.Ready() && !job.State().TimerEnabled);
  FUZZ_CHECK(runner.Lines().size() <= lines.size());
  FUZZ_CHECK(runner.Lines().empty() || IsGetLine(runner.Lines().front()));
  FUZZ_CHECK(window.Informations.empty() && window.Closes == 0);
  FUZZ_CHECK(runner.BatchMode() == !lines.empty());

  bool ended = Run(runner, &TBatchRunner::EndStarting);
  // The runner is called again at the end of every job (also of one the user starts after
  // a failure); each call takes at least one line, so a batch of n lines is over after at
  // most n + 1 calls.
  for (size_t calls = 0; !runner.Lines().empty() || !job.Ready() || !ended; ++calls) {
    FUZZ_CHECK(calls <= lines.size());
    if (!job.Ready() && ended) {
      // A job runs: it was started for a configured server and waits for its first tick.
      FUZZ_CHECK(job.State().TimerEnabled);
      FUZZ_CHECK(job.Plan().VillageURL().starts_with("http://127.0.0.1:9/kvr/sow.cgi?vid="));
      bool known = false;
      for (const char* id : kIDs) known = known || job.Plan().ServerID() == id;
      FUZZ_CHECK(known);
      job.SetTimer(false);
    }
    const size_t before = runner.Lines().size();
    ended = Run(runner, &TBatchRunner::ExecuteBatchJob);
    FUZZ_CHECK(runner.Lines().size() < before || before == 0);
  }
  // The end of the batch is reported once, and only "!EXIT" lines close the window.
  if (!lines.empty()) {
    FUZZ_CHECK(window.Informations.size() == 1 && window.Informations[0] == SBatchCompleted);
  }
  FUZZ_CHECK(static_cast<size_t>(window.Closes) <= exits);
  FUZZ_CHECK(job.State().Countdown == 10);
  return 0;
}
