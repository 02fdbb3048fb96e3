// The memory of the robustness tests' long batch (300 jobs over three servers, with jobs
// that stop and jobs started after them; LongBatch.h): the peak resident memory when the
// first 30 jobs have ended and after all 300. The HTTP log of the run takes a few MiB; a
// leak of a page or a connection per job would make the growth far larger. Run it in the
// normal build: AddressSanitizer keeps freed memory in quarantine.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "LongBatch.h"

namespace {

// The peak resident memory of this process so far, in KiB.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

void BM_LongBatchMemory(benchmark::State& state) {
  for (auto _ : state) {
    TLongBatch batch;
    long after30 = -1;
    // Job 31 asks for its robots.txt when the first 30 have ended.
    batch.Run([&] {
      if (after30 < 0 && batch.JobsStarted > 30) after30 = PeakResidentKiB();
    });
    const long after300 = PeakResidentKiB();
    if (batch.JobsStarted != 300 || !batch.Rig.Engine.BatchLines().empty())
      state.SkipWithError("the batch did not run its 300 jobs");
    state.counters["peak_KiB_after_30_jobs"] = static_cast<double>(after30);
    state.counters["peak_KiB_after_300_jobs"] = static_cast<double>(after300);
    state.counters["growth_KiB"] = static_cast<double>(after300 - after30);
  }
}
// One run: the peak is the process's, so a second would start where the first left it.
BENCHMARK(BM_LongBatchMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
