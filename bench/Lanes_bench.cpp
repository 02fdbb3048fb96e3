// naveko-cli-driven batch --jobs against demo servers on loopback, one per host: the batch's
// program time on the virtual clock (the time it publishes when it ends), side by side and
// one after another, and the peak resident memory of a process with 8 villages running at
// once against that of one running them one at a time. Run it in the normal build.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The demo servers, each serving villages 1, 4 and 5 (copies of the tests' finished
// village 1).
class TLanesFixture {
 public:
  explicit TLanesFixture(int hosts) {
    const fs::path data = Data.Path() / "data";
    fs::copy(TestData("cli/data"), data, fs::copy_options::recursive);
    for (const char* vid : {"4", "5"})
      fs::copy(data / "villages/1", data / "villages" / vid, fs::copy_options::recursive);
    for (int host = 0; host < hosts; ++host)
      Servers.push_back(std::make_unique<TDemoServerProcess>(data.string()));
  }

  // A fresh program folder with a server per ID on host hosts[ID], running the batch to its
  // end; the program time in seconds, or -1 when the batch did not save every village.
  double Run(const std::map<std::string, int>& hosts, const std::string& lines, int jobs) {
    TTempFolder program, runtime;
    fs::copy_file(NAVEKO_CLI_DRIVEN, program.Path() / "naveko-cli-driven");
    std::string ini =
        "[Grobal]\r\nLogPath=\"" + program.Dir() + "log/\"\r\nDownloadInterval=10\r\n";
    for (const auto& [id, host] : hosts)
      ini += "[Server_" + id + "]\r\nServerName=\"" + id +
             "\"\r\nURL=\"http://127.0.0.1:" + std::to_string(Servers[host]->Port()) +
             "/kvr/\"\r\n";
    WriteFile(program.Dir() + "naveko.ini", ini);
    WriteFile(program.Dir() + "jobs.txt", lines);
    const std::string clock = program.Dir() + "clock";
    TChildProcess cli(
        {program.Dir() + "naveko-cli-driven", "--quiet", "batch", program.Dir() + "jobs.txt",
         "--jobs", std::to_string(jobs)},
        {.Env = {"XDG_RUNTIME_DIR=" + runtime.Dir(), "NAVEKO_DRIVEN_CLOCK=" + clock}});
    if (cli.Wait() != 0) return -1;
    return std::stod(ReadFile(clock)) / 1000;
  }

  TTempFolder Data;
  std::vector<std::unique_ptr<TDemoServerProcess>> Servers;
};

// The largest peak resident memory of the children waited for so far, in KiB.
long ChildrenPeakKiB() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// Eight villages on eight hosts, one at a time, then all at once.
void BM_EightVillagesMemory(benchmark::State& state) {
  TLanesFixture fixture(8);
  std::map<std::string, int> hosts;
  std::string lines;
  for (int host = 0; host < 8; ++host) {
    const std::string id = "H" + std::to_string(host);
    hosts[id] = host;
    lines += id + ",1\n";
  }
  for (auto _ : state) {
    const bool oneOk = fixture.Run(hosts, lines, 1) > 0;
    const long one = ChildrenPeakKiB();
    const bool eightOk = fixture.Run(hosts, lines, 8) > 0;
    const long eight = ChildrenPeakKiB();
    if (!oneOk || !eightOk) state.SkipWithError("a batch did not save every village");
    state.counters["peak_KiB_one_at_a_time"] = static_cast<double>(one);
    state.counters["peak_KiB_eight_at_once"] = static_cast<double>(eight);
    state.counters["growth_KiB"] = static_cast<double>(eight - one);
  }
}
// First, and once: the peak is the largest of every child waited for so far.
BENCHMARK(BM_EightVillagesMemory)->Iterations(1)->Unit(benchmark::kSecond);

void Report(benchmark::State& state, double serial, double lanes) {
  if (serial <= 0 || lanes <= 0) state.SkipWithError("a batch did not save every village");
  state.counters["one_after_another_s"] = serial;
  state.counters["side_by_side_s"] = lanes;
  state.counters["ratio"] = lanes / serial;
}

// Three hosts with three villages each: --jobs 3 takes a third of the time.
void BM_ThreeHostsSideBySide(benchmark::State& state) {
  TLanesFixture fixture(3);
  const std::map<std::string, int> hosts = {{"A", 0}, {"B", 1}, {"C", 2}};
  std::string lines;
  for (const char* id : {"A", "B", "C"})
    for (const char* vid : {"1", "4", "5"}) lines += std::string(id) + "," + vid + "\n";
  for (auto _ : state) Report(state, fixture.Run(hosts, lines, 1), fixture.Run(hosts, lines, 3));
}
BENCHMARK(BM_ThreeHostsSideBySide)->Iterations(1)->Unit(benchmark::kSecond);

// Two server IDs on one host share its politeness: --jobs 2 gains nothing.
void BM_TwoIDsOnOneHost(benchmark::State& state) {
  TLanesFixture fixture(1);
  const std::map<std::string, int> hosts = {{"A", 0}, {"A2", 0}};
  const std::string lines = "A,1\nA2,1\nA,4\nA2,4\nA,5\nA2,5\n";
  for (auto _ : state) Report(state, fixture.Run(hosts, lines, 1), fixture.Run(hosts, lines, 2));
}
BENCHMARK(BM_TwoIDsOnOneHost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
