// The village library at 2,000 villages: the index page rebuilt from their manifests, and a
// batch of the same 2,000 villages run with saved villages passed over, which decides every
// line from the disk alone. The villages (a day each and a shared image) are made once.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "SavedLibrary.h"
#include "archive/LibraryIndex.h"
#include "config/NVKTextCodec.h"
#include "engine/DownloadEngine.h"

namespace {

constexpr int kVillages = 2000;

class TCountingWindow : public INVKMainWindow {
 public:
  void Repaint(TMainControl) override {}
  void ShowInformation(const std::string&) override {}
  void ShowCounters(const TJobCounters&) override {}
  void AddHTTPLog(const std::string&) override { ++Lines; }
  void ViewHTTPStatus(const std::string&) override {}
  void CloseMainWindow() override {}
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  void SetTimerEnabled(bool) override {}
  int Lines = 0;
};

// 2,000 villages of two servers in a program folder whose settings skip saved villages, and
// a batch file that names them all.
struct TLibraryFixture {
  TLibraryFixture() {
    const std::string program = Library.LogPath().substr(0, Library.LogPath().size() - 4);
    Program = program;
    std::ofstream ini(CP932ToUTF8(program + "naveko.ini"), std::ios::binary);
    ini << "[Grobal]\r\nLogPath=\"" << CP932ToUTF8(Library.LogPath())
        << "\"\r\nSkipSavedVillages=1\r\n";
    for (const char* id : {"HN", "KR"})
      ini << "[Server_" << id << "]\r\nServerName=\"Server " << id
          << "\"\r\nURL=\"http://127.0.0.1:1/kvr/\"\r\n";
    std::ofstream batch(CP932ToUTF8(program + "batch.txt"), std::ios::binary);
    for (int vid = 1; vid <= kVillages; ++vid) {
      TSavedVillage village;
      village.ServerID = vid % 2 ? "HN" : "KR";
      village.Vid = vid;
      village.Title = std::to_string(vid) + UTF8ToCP932(" 灯台岬の村 <第") + std::to_string(vid) +
                      UTF8ToCP932("回> & 仲間");
      village.LastDay = 4 + vid % 5;
      village.Ended = 1'700'000'000 + vid * 600;
      Library.Add(village);
      batch << village.ServerID << "," << vid << "\r\n";
    }
  }
  TSavedLibrary Library;
  std::string Program;
};

TLibraryFixture& Fixture() {
  static TLibraryFixture fixture;
  return fixture;
}

void BM_IndexOf2000Villages(benchmark::State& state) {
  TLibraryFixture& fixture = Fixture();
  for (auto _ : state)
    WriteLibraryIndex(fixture.Library.LogPath(), {{"HN", "Server HN"}, {"KR", "Server KR"}});
  state.counters["villages"] = kVillages;
}
BENCHMARK(BM_IndexOf2000Villages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ResumeDecisionOver2000Villages(benchmark::State& state) {
  TLibraryFixture& fixture = Fixture();
  for (auto _ : state) {
    TCountingWindow window;
    TDownloadEngine engine(window);
    engine.FormCreate(fixture.Program, {fixture.Program + "batch.txt"});
    engine.EndStarting();
    // Every line passed over, and the batch ended without starting a job.
    if (window.Lines != kVillages + 1 || !engine.Ready() || engine.Counters().Vid != 0)
      state.SkipWithError("a village was not passed over");
  }
  state.counters["villages"] = kVillages;
}
BENCHMARK(BM_ResumeDecisionOver2000Villages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
