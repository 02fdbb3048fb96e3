// The final pass of a complete archive on one large style sheet: a 50 MB sheet with 500,000
// url() references (relative ones that lead to saved images, server-absolute ones made
// relative, and ones that lead nowhere and become the server's addresses), written in its
// final form, then the page that uses it and the offline check. Reports bytes per second
// and the longest time between two questions of the stop hook (max_stop_gap_ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "config/NVKSysUtils.h"
#include "engine/ArchiveCompletion.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr size_t SheetSize = 50'000'000;
constexpr int References = 500'000;
const std::string Origin = "http://127.0.0.1:18461";

// One rule of 100 bytes per reference.
std::string Sheet() {
  std::string css;
  css.reserve(SheetSize + 200);
  for (int i = 0; i < References; ++i) {
    const std::string n = std::to_string(i % 10);
    std::string rule = ".c" + std::to_string(i) + " { background: url(";
    rule += i % 10 < 4   ? "img/a" + n + ".png"
            : i % 10 < 7 ? "/kvr/img/a" + n + ".png"
                         : "img/gone" + n + ".png";
    rule += ") }";
    rule.append(99 - rule.size(), ' ');
    css += rule + "\n";
  }
  return css;
}

class TServerFolder {
 public:
  TServerFolder() {
    std::string pattern = (fs::temp_directory_path() / "naveko-bench-XXXXXX").string();
    FRoot = mkdtemp(pattern.data());
    fs::create_directories(FRoot / "kvr/img");
    fs::create_directories(FRoot / "kvr/7/held/kvr");
    for (int n = 0; n < 10; ++n) WriteFile(Path("kvr/img/a" + std::to_string(n) + ".png"), "png");
  }
  ~TServerFolder() { fs::remove_all(FRoot); }
  std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }
  // A completion that holds its new style sheets in the village's folder.
  void Hold(TArchiveCompletion& completion) const {
    completion.SetHeldFolder(Path(""), Path("kvr/7/held/"));
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    TAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
  }

 private:
  fs::path FRoot;
};

void BM_FinalPassOfALargeStyleSheet(benchmark::State& state) {
  const TServerFolder folder;
  const std::string css = Sheet();
  const std::string sheet = folder.Path("kvr/style.css"), page = folder.Path("kvr/7/endpage.html");
  const std::string html =
      "<html><head><link rel=\"stylesheet\" href=\"../style.css\"></head></html>";
  double longestGap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(sheet);
    TServerFolder::WriteFile(page, html);
    TArchiveCompletion completion;
    folder.Hold(completion);
    TServerFolder::WriteFile(completion.HeldPath(sheet), css);
    completion.PageSaved(page, Origin + "/kvr/?vid=7", html, html);
    completion.StyleSheetHeld(sheet, Origin + "/kvr/style.css",
                              [](const std::string&) { return true; });
    state.ResumeTiming();

    TClock::time_point last = TClock::now();
    const auto gap = [&] {
      const TClock::time_point now = TClock::now();
      longestGap =
          std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    benchmark::DoNotOptimize(completion.Finish([&] {
      gap();
      return false;
    }));
    gap();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * css.size()));
  state.counters["max_stop_gap_ms"] = longestGap;
}
BENCHMARK(BM_FinalPassOfALargeStyleSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sheet as it arrives: read for the images and imports that it names.
void BM_ScanOfALargeStyleSheet(benchmark::State& state) {
  const TServerFolder folder;
  const std::string css = Sheet();
  const std::string sheet = folder.Path("kvr/style.css");
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TArchiveCompletion> completion(std::in_place);
    folder.Hold(*completion);
    TServerFolder::WriteFile(completion->HeldPath(sheet), css);
    state.ResumeTiming();
    benchmark::DoNotOptimize(completion->StyleSheetHeld(sheet, Origin + "/kvr/style.css",
                                                        [](const std::string&) { return false; }));
    state.PauseTiming();
    completion.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * css.size()));
}
BENCHMARK(BM_ScanOfALargeStyleSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
