// The work on one fetched day page: asset list, title, last page, link rewriting, the three
// depth fixes and the save, on a synthetic page with one link per 250 bytes and one image
// per 2 KB; with the second argument 1, as a complete archive does it (decoded names, icons
// and page styles, the complete link rewriting). Reports bytes per second and the peak
// resident memory per byte of page.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/LocalPath.h"
#include "config/NVKTextCodec.h"
#include "engine/DownloadJob.h"
#include "engine/HTMLVLog.h"
#include "engine/PageNames.h"
#include "web/NVKWebUtils.h"

namespace {

// A day page: head with style sheet and script, a page navigation, then messages of 250
// bytes, each with one link, and a face image in every eighth one.
std::string DayPage(size_t size) {
  const std::string filler = UTF8ToCP932("今日は村の広場で話し合いをしましょう。");
  std::string page = "<html><head><title>5 " + UTF8ToCP932("村") +
                     "</title>\n<link rel=\"stylesheet\" href=\"./css/default.css\">\n"
                     "<script src=\"./js/filter.js\"></script></head>\n<body><h2>" +
                     UTF8ToCP932("村5 二日目") + "</h2>\n";
  for (int n = 1; n <= 4; ++n)
    page += "<a href=\"index.cgi?vid=5&amp;turn=1&amp;pageno=" + std::to_string(n) + "\">" +
            std::to_string(n) + "</a>\n";
  for (int i = 0; page.size() < size; ++i) {
    std::string message = "<div class=\"mes\">";
    if (i % 8 == 0)
      message += "<img src=\"../img/face" + std::to_string(i % 30) + ".png\" width=\"64\">";
    message += "<a href=\"index.cgi?vid=5&amp;turn=1&amp;pageno=" + std::to_string(i % 4 + 1) +
               "#mes" + std::to_string(i) + "\">" + UTF8ToCP932("村人") + "</a>\n<p>";
    while (message.size() + filler.size() + 11 < 250) message += filler;
    message.append(250 - 11 - message.size(), ' ');
    page += message + "</p></div>\n";
  }
  return page + "</body></html>\n";
}

// Resident memory in bytes, now or at its peak since the last reset.
size_t ResidentBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size())) * 1024;
  return 0;
}

// Buffers of page size are mapped and unmapped on their own, so the resident memory shows
// what the work holds and not what the allocator kept from an earlier run.
void ResetPeakResident() {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_DayPage(benchmark::State& state) {
  std::string folder = std::filesystem::temp_directory_path().string() + "/naveko-bench-XXXXXX";
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string serverFolder = folder + "/log/B/";
  const std::string baseURL = "http://127.0.0.1:18461/kvr/";
  const bool complete = state.range(1) != 0;
  const std::string path = VLogLocalPath(serverFolder, baseURL, 5, DayPageName("1", "1"), complete);
  const auto isSaved = [&](const std::string& url) {
    const TLocalPath local = ResolveLocalPath(serverFolder, SplitURL(url).Path, complete);
    return local.Inside && FileExists(local.Path);
  };

  ResetPeakResident();
  const size_t before = ResidentBytes("VmRSS:");
  const std::string fetched = DayPage(static_cast<size_t>(state.range(0)));
  size_t queued = 0;
  for (auto _ : state) {
    THTMLVLog page(fetched);
    queued = page.GetAssetList(baseURL, isSaved).size();
    if (complete) queued += page.GetCompleteAssetList(baseURL, isSaved).size();
    benchmark::DoNotOptimize(page.Title());
    benchmark::DoNotOptimize(page.FindLastPage());
    if (complete)
      page.CompleteLinks(baseURL + "index.cgi?vid=5&turn=1", 2, 5, baseURL, baseURL + "5/");
    else
      page.RewriteLinks();
    ForceDirectories(path.substr(0, path.rfind('/')));
    page.SaveToFile(path);
  }
  const size_t peak = ResidentBytes("VmHWM:");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fetched.size()));
  state.counters["assets"] = static_cast<double>(queued);
  state.counters["peak_rss_per_page"] =
      static_cast<double>(peak - before) / static_cast<double>(fetched.size());
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_DayPage)
    ->ArgsProduct({{512 * 1024, 5 * 1024 * 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
