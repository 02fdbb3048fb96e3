// A server's list of 2,000 finished villages: one list page of about 1 MB read; a whole
// discovery over ten list pages of 200 villages against a loopback server, with every
// village saved already, on the engine's tick; and naveko-cli mirror run again over them on
// the driven clock. The waits are excluded: program time.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "DrivenClock.h"
#include "SavedLibrary.h"
#include "cli/CliRunner.h"
#include "config/NVKTextCodec.h"
#include "engine/DownloadEngine.h"
#include "engine/VillageDiscovery.h"
#include "engine/VillageList.h"

namespace {

constexpr int kVillages = 2000;
constexpr int kPerPage = 200;

// One row as the server of this family writes it, padded to about 500 bytes, as its table
// cells of players, days and dates make a row.
std::string Row(int vid) {
  const std::string v = std::to_string(vid);
  return "<tr><td class=\"no\">" + v + "</td><td><a href=\"./sow.cgi?vid=" + v + "#newinfo\">" +
         UTF8ToCP932("灯台岬の村 その") + v + "</a></td><td><a href=\"?vid=" + v +
         "&amp;cmd=vinfo\">" + UTF8ToCP932("情報") + "</a></td><td>" + std::string(330, 'x') +
         "</td><td>2026/12/30</td></tr>\n";
}

// Villages first to first + count - 1, with a pager that links every page of pages.
std::string ListPage(int first, int count, int pages) {
  std::string page = "<html><body><table>\n";
  for (int vid = first; vid < first + count; ++vid) page += Row(vid);
  page += "</table><p>";
  for (int p = 1; p <= pages; ++p)
    page += "<a href=\"./sow.cgi?cmd=oldlog&amp;pageno=" + std::to_string(p) + "\">" +
            std::to_string(p) + "</a> ";
  return page + "</p></body></html>\n";
}

void BM_ReadListPageOf2000Villages(benchmark::State& state) {
  const std::string url = "http://kvr.example/cgi/sow.cgi?cmd=oldlog";
  const std::string page = ListPage(1, kVillages, 1);
  for (auto _ : state) {
    const TVillageListPage read = ReadVillageList(page, url, url);
    if (read.Villages.size() != kVillages) state.SkipWithError("a village was missed");
    benchmark::DoNotOptimize(read);
  }
  state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_ReadListPageOf2000Villages)->Unit(benchmark::kMillisecond);

class TQuietWindow : public INVKMainWindow {
 public:
  void Repaint(TMainControl) override {}
  void ShowInformation(const std::string&) override {}
  void ShowCounters(const TJobCounters&) override {}
  void AddHTTPLog(const std::string&) override {}
  void ViewHTTPStatus(const std::string&) override {}
  void CloseMainWindow() override {}
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  void SetTimerEnabled(bool) override {}
};

// The list's ten pages on loopback, and the 2,000 villages saved in a program folder.
struct TDiscoveryFixture {
  TDiscoveryFixture() {
    constexpr int pages = kVillages / kPerPage;
    for (int p = 1; p <= pages; ++p)
      Pages["pageno=" + std::to_string(p)] = ListPage(1 + (p - 1) * kPerPage, kPerPage, pages);
    Pages[""] = Pages["pageno=1"];
    Server.Get("/kvr/sow.cgi", [this](const httplib::Request& req, httplib::Response& res) {
      const auto page =
          Pages.find(req.has_param("pageno") ? "pageno=" + req.get_param_value("pageno") : "");
      if (page != Pages.end()) res.set_content(page->second, "text/html");
    });
    const int port = Server.bind_to_any_port("127.0.0.1");
    Thread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running()) std::this_thread::yield();

    Program = Library.LogPath().substr(0, Library.LogPath().size() - 4);
    std::ofstream ini(CP932ToUTF8(Program + "naveko.ini"), std::ios::binary);
    ini << "[Grobal]\r\nLogPath=\"" << CP932ToUTF8(Library.LogPath())
        << "\"\r\n[Server_HN]\r\nServerName=\"Server HN\"\r\nURL=\"http://127.0.0.1:" << port
        << "/kvr/sow.cgi\"\r\n";
    for (int vid = 1; vid <= kVillages; ++vid) {
      TSavedVillage village;
      village.Vid = vid;
      village.LastDay = 4 + vid % 5;
      Library.Add(village);
    }
  }
  ~TDiscoveryFixture() {
    Server.stop();
    Thread.join();
  }
  std::map<std::string, std::string> Pages;  // by page number, "" for the first
  httplib::Server Server;
  std::thread Thread;
  TSavedLibrary Library;
  std::string Program;
};

void BM_DiscoveryOf2000SavedVillages(benchmark::State& state) {
  TDiscoveryFixture fixture;
  for (auto _ : state) {
    TQuietWindow window;
    TDownloadEngine engine(window);
    engine.FormCreate(fixture.Program, {});
    engine.EndStarting();
    engine.StartDiscovery(engine.Servers().at(0));
    while (engine.State().TimerEnabled) engine.TimerDownloadIntervalTimer();
    const TDiscoveryResult& result = engine.Discovery().Result();
    if (!engine.Discovery().Found() || result.SavedWhole() != kVillages)
      state.SkipWithError("the villages were not all found saved");
  }
  state.counters["villages"] = kVillages;
}
BENCHMARK(BM_DiscoveryOf2000SavedVillages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// naveko-cli mirror run again over the 2,000 saved villages: the list read and every
// village passed over as saved, the waits excluded.
void BM_MirrorRerunOver2000SavedVillages(benchmark::State& state) {
  TDiscoveryFixture fixture;
  TCliCommand command;
  command.Kind = TCliCommandKind::Mirror;
  command.IDs = {"HN"};
  command.Options.Quiet = true;
  for (auto _ : state) {
    std::ostringstream out, err;
    TTerminalWindow window(out, err, false, 0, command.Options);
    TVirtualClock clock;
    TStopFlag stop{0};
    TCliRunner runner(window, clock, stop);
    if (runner.Run(command, fixture.Program) != CliExitOK ||
        out.str().find("0 saved, 2000 skipped as saved") == std::string::npos)
      state.SkipWithError("the villages were not all passed over as saved");
  }
  state.counters["villages"] = kVillages;
}
BENCHMARK(BM_MirrorRerunOver2000SavedVillages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
