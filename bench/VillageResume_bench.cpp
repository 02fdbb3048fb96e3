// A long village (10 days of 3 pages, each page with an image of its own) stopped after 80 %
// of its requests and run again: the rerun asks for robots.txt, the end page and what the
// stopped job had not saved, at most 20 % of the requests + 2. The counters give the
// figures; the time is the rerun's, on the engine rig's plain tick loop (no real waits).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "EngineRig.h"
#include "VillageServer.h"

namespace {

constexpr int Days = 10;
constexpr int PagesPerDay = 3;
const std::string V = "/kvr/index.cgi?vid=9";

std::string DayLink(int day) {
  return "<a href=\"?vid=9&amp;turn=" + std::to_string(day) + "\">" + std::to_string(day) +
         "</a>\n";
}

void ServeLongVillage(TVillageServer& server) {
  server.Serve("/robots.txt", "User-agent: *\nDisallow: /private/\n");
  std::string end = "<html><head><title>" + SJ("終了 9 長い村") + "</title></head><body><h2>" +
                    SJ("9 長い村") + "</h2>\n<img src=\"./img/face.png\">\n";
  // The link to the day after the last one names the epilogue.
  for (int day = 0; day <= Days; ++day) end += DayLink(day);
  server.Serve(V, end + "</body></html>\n");
  server.Serve(V + "&cmd=vinfo", "<html><title>vinfo</title><img src=\"./img/face.png\"></html>\n");
  server.Serve("/kvr/img/face.png", "face");
  for (int day = 0; day < Days; ++day) {
    const std::string turn = "&turn=" + std::to_string(day);
    for (int page = 1; page <= PagesPerDay; ++page) {
      const std::string image = "img/d" + std::to_string(day) + "p" + std::to_string(page) + ".png";
      std::string text = "<html><title>day</title><img src=\"./" + image + "\">\n";
      for (int n = 2; n <= PagesPerDay; ++n)
        text += "<a href=\"?vid=9" + turn + "&amp;move=page&amp;pageno=" + std::to_string(n) +
                "&amp;row=200\">" + std::to_string(n) + "</a>\n";
      server.Serve(V + turn + "&move=page&pageno=" + std::to_string(page) + "&row=200",
                   text + "</html>\n");
      server.Serve("/kvr/" + image, "image " + image);
    }
    server.Serve(V + turn + "&row=200&cmd=memo", "<html><title>memo</title></html>\n");
    server.Serve(V + turn + "&row=200&cmd=hist", "<html><title>hist</title></html>\n");
  }
}

void BM_RerunOfAVillageStoppedAt80Percent(benchmark::State& state) {
  TVillageServer server;
  ServeLongVillage(server);
  const auto create = [&](TEngineRig& rig) {
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"), 10,
                        TProgramFolder::TArchive::Complete);
    rig.Create();
  };
  size_t whole = 0, stoppedAfter = 0, rerun = 0;
  {
    TEngineRig rig;
    create(rig);
    rig.Start(9);
    if (!rig.Run().empty()) state.SkipWithError("the whole job failed");
    whole = server.Requests().size();
  }
  stoppedAfter = static_cast<size_t>(std::ceil(0.8 * static_cast<double>(whole)));
  for (auto _ : state) {
    state.PauseTiming();
    TEngineRig rig;
    create(rig);
    const size_t due = server.Requests().size() + stoppedAfter;
    rig.Start(9);
    while (rig.Engine.State().TimerEnabled && server.Requests().size() < due) rig.Run(1);
    rig.Engine.StopDownload();
    const size_t before = server.Requests().size();
    state.ResumeTiming();
    rig.Start(9);
    if (!rig.Run().empty()) state.SkipWithError("the rerun failed");
    state.PauseTiming();
    rerun = server.Requests().size() - before;
    state.ResumeTiming();
  }
  const double bound = 0.2 * static_cast<double>(whole) + 2;
  if (static_cast<double>(rerun) > bound) state.SkipWithError("the rerun made too many requests");
  state.counters["requests_whole"] = static_cast<double>(whole);
  state.counters["stopped_after"] = static_cast<double>(stoppedAfter);
  state.counters["rerun_requests"] = static_cast<double>(rerun);
  state.counters["bound_20pc_plus_2"] = bound;
}
BENCHMARK(BM_RerunOfAVillageStoppedAt80Percent)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
