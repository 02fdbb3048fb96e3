// The demo server's finished village archived by the engine, then opened from the saved
// files in headless Chromium: starting at the end page, every linked page is saved and every
// image, style sheet, style-sheet image and script of every page loads. The complete
// archive (CompleteArchive=1) leaves nothing out; the plain one (0) leaves out what its job
// never fetches or links: the style sheet's image, the icon and the closing day's page.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EngineRig.h"
#include "HeadlessChromium.h"
#include "archive/VillageCheck.h"

namespace {

using namespace std::chrono_literals;
using TJson = nlohmann::json;

std::string FileURL(const std::string& path) { return "file://" + path; }

// Lists what the page names, resolved by the browser: its assets, with whether the browser
// made something of them, its links, and the ids and names that fragments can point at.
const char* PageListing = R"JS(
(() => {
  const assets = [];
  for (const img of document.images)
    assets.push({kind: 'image', url: img.currentSrc || img.src,
                 ok: img.complete && img.naturalWidth > 0});
  for (const link of document.querySelectorAll('link[rel~="stylesheet" i]'))
    assets.push({kind: 'style sheet', url: link.href, ok: link.sheet !== null});
  for (const script of document.querySelectorAll('script[src]'))
    assets.push({kind: 'script', url: script.src, ok: true});
  const backgrounds = new Set();
  for (const e of document.querySelectorAll('*'))
    for (const m of getComputedStyle(e).backgroundImage.matchAll(/url\("([^"]*)"\)/g))
      backgrounds.add(m[1]);
  for (const url of backgrounds) assets.push({kind: 'style-sheet image', url, ok: true});
  return {
    assets,
    icons: [...document.querySelectorAll('link[rel~="icon" i]')].map(l => l.href),
    links: [...document.querySelectorAll('a[href]')].map(a => a.href),
    anchors: [...document.querySelectorAll('[id], a[name]')].map(
        e => e.id || e.getAttribute('name')),
  };
})()
)JS";

// One tab of the browser, which opens pages and tells what went wrong while they loaded.
class TBrowserTab {
 public:
  struct TVisit {
    std::vector<std::string> Faults;  // failed or refused loads, script errors
    std::vector<std::string> Links;   // the hrefs of its a tags, resolved
    std::vector<std::string> Icons;   // the hrefs of its icon links, resolved
    std::set<std::string> Anchors;    // the ids and names that a fragment can point at
  };

  explicit TBrowserTab(THeadlessChromium& browser)
      : FBrowser(browser), FSession(browser.OpenTab()) {
    FBrowser.OnEvent = [this](const std::string& method, const TJson& params,
                              const std::string& session) {
      if (session == FSession) Record(method, params);
    };
    for (const char* domain : {"Network.enable", "Page.enable", "Runtime.enable"})
      FBrowser.Call(domain, TJson::object(), FSession);
  }

  TVisit Visit(const std::string& url) {
    TVisit visit;
    FPage = TPage();
    TJson navigation = FBrowser.Call("Page.navigate", {{"url", url}}, FSession);
    if (navigation.contains("errorText")) {
      visit.Faults.push_back(navigation["errorText"].get<std::string>());
      return visit;
    }
    if (!FBrowser.WaitUntil([this] { return FPage.Settled(); }, 15s)) {
      visit.Faults.push_back("did not finish loading");
      return visit;
    }
    std::set<std::string> loaded;
    for (const auto& [id, r] : FPage.Requests) {
      const std::string what = r.Type + " " + r.URL;
      if (!r.Failure.empty())
        visit.Faults.push_back(what + " failed: " + r.Failure);
      else if (r.Status >= 400)
        visit.Faults.push_back(what + " answered " + std::to_string(r.Status));
      else
        loaded.insert(r.URL);
      if (!r.URL.starts_with("file://") && !r.URL.starts_with("data:"))
        visit.Faults.push_back(what + " is not a saved file");
    }
    for (const std::string& exception : FPage.Exceptions)
      visit.Faults.push_back("script error " + exception);

    // What the page names must have loaded too: an asset that the browser never asked for
    // leaves no failed request.
    const TJson listing =
        FBrowser.Call("Runtime.evaluate", {{"expression", PageListing}, {"returnByValue", true}},
                      FSession)["result"]["value"];
    for (const TJson& asset : listing["assets"]) {
      const std::string url = asset["url"];
      if (!asset["ok"].get<bool>() || !loaded.count(url))
        visit.Faults.push_back(asset["kind"].get<std::string>() + " " + url + " did not load");
    }
    for (const TJson& link : listing["links"]) visit.Links.push_back(link);
    for (const TJson& icon : listing["icons"]) visit.Icons.push_back(icon);
    for (const TJson& anchor : listing["anchors"]) visit.Anchors.insert(anchor.get<std::string>());
    return visit;
  }

 private:
  struct TRequest {
    std::string URL;
    std::string Type;  // Document, Image, Stylesheet, Script, ...
    bool Finished = false;
    std::string Failure;  // errorText of Network.loadingFailed
    int Status = 0;
  };
  struct TPage {
    std::map<std::string, TRequest> Requests;  // by request id
    std::vector<std::string> Exceptions;
    bool Loaded = false;
    bool Settled() const {
      for (const auto& [id, r] : Requests)
        if (!r.Finished && r.Failure.empty()) return false;
      return Loaded;
    }
  };

  void Record(const std::string& method, const TJson& params) {
    if (method == "Network.requestWillBeSent") {
      // The browser fetches the icon on its own ("Other"), outside the page's load and not
      // always to its end; the icons are checked against the saved files instead.
      if (params.value("type", "") == "Other") return;
      TRequest& r = FPage.Requests[params["requestId"]];
      r.URL = params["request"]["url"];
      r.Type = params.value("type", "");
    } else if (method == "Page.loadEventFired") {
      FPage.Loaded = true;
    } else if (method == "Runtime.exceptionThrown") {
      FPage.Exceptions.push_back(params["exceptionDetails"].dump());
    } else if (method.starts_with("Network.")) {
      // The end of a request of the page before (its icon, say) may come after the next
      // navigation has begun; it belongs to no request of this page.
      const auto found = FPage.Requests.find(params.value("requestId", ""));
      if (found == FPage.Requests.end()) return;
      TRequest& r = found->second;
      if (method == "Network.responseReceived")
        r.Status = params["response"].value("status", 0);
      else if (method == "Network.loadingFinished")
        r.Finished = true;
      else if (method == "Network.loadingFailed")
        r.Failure = params.value("errorText", "failed");
    }
  }

  THeadlessChromium& FBrowser;
  std::string FSession;
  TPage FPage;
};

using TArchive = TProgramFolder::TArchive;

class SavedVillageInBrowser : public testing::TestWithParam<TArchive> {};

TEST_P(SavedVillageInBrowser, EveryPageFromTheEndPageIsSavedAndLoadsAllItsAssets) {
  const std::string chromium = THeadlessChromium::Executable();
  ASSERT_FALSE(chromium.empty()) << "chromium is not on PATH and CHROMIUM is not set";
  const bool complete = GetParam() == TArchive::Complete;

  TEngineRig rig;
  {
    TDemoServerProcess server;
    ASSERT_GT(server.Port(), 0) << "the demo server did not tell its port";
    rig.Folder.WriteIni(TProgramFolder::ServerSection(
                            "HN", "http://127.0.0.1:" + std::to_string(server.Port()) + "/kvr/"),
                        10, GetParam());
    rig.Create();
    rig.Start(1);
    ASSERT_EQ(rig.Run(), "");
    ASSERT_EQ(rig.Window.Information, std::vector<std::string>{SJ("ダウンロードを完了しました。")});
    // Stopped before the browser opens the pages, so that an address the engine left
    // pointing at the server fails instead of loading from it.
    EXPECT_EQ(server.Stop(), 0);
  }

  const std::string logDir = std::filesystem::canonical(rig.Folder.LogDir()).string() + "/";
  const std::string village = logDir + "HN/kvr/1/";
  const std::string endPage = village + "endpage.html";
  ASSERT_TRUE(std::filesystem::exists(endPage));
  // The end page is the closed village's view of day 4, one past the epilogue; its day
  // navigation links that day too, but the engine fetches only up to the epilogue, so the
  // plain archive links day 4's page without saving it; the complete one links the end page.
  const std::string closingDay = complete ? "" : village + "4_1.html";
  // The plain archive never fetches what the style sheet names, nor the icon (whose
  // address it leaves one level short, and which only the complete archive checks).
  const std::string plainGap = complete ? "" : FileURL(logDir + "HN/kvr/img/wave.png");

  THeadlessChromium browser(chromium);
  TBrowserTab tab(browser);
  std::vector<std::string> faults;
  std::set<std::string> queued{endPage};
  std::queue<std::string> pages;
  pages.push(endPage);
  std::map<std::string, std::set<std::string>> anchorsOf;          // by page path
  std::vector<std::pair<std::string, std::string>> fragmentLinks;  // page, link
  std::set<std::string> outsideLinks;
  while (!pages.empty()) {
    const std::string page = pages.front();
    pages.pop();
    const std::string name = page.substr(logDir.size());
    TBrowserTab::TVisit visit = tab.Visit(FileURL(page));
    for (const std::string& fault : visit.Faults)
      if (plainGap.empty() || fault.find(plainGap) == std::string::npos)
        faults.push_back(name + ": " + fault);
    for (const std::string& icon : visit.Icons)
      if (complete &&
          (!icon.starts_with("file://") || !std::filesystem::is_regular_file(FilePath(icon))))
        faults.push_back(name + ": icon " + icon + " names no saved file");
    anchorsOf[page] = visit.Anchors;
    for (const std::string& link : visit.Links) {
      if (!link.starts_with("file://")) {
        outsideLinks.insert(link);
        continue;
      }
      if (link.find('?') != std::string::npos) {
        faults.push_back(name + ": link " + link + " keeps a query");
        continue;
      }
      const std::string target = FilePath(link);
      if (!target.starts_with(logDir)) {
        faults.push_back(name + ": link " + link + " leaves the log folder");
        continue;
      }
      if (link.find('#') != std::string::npos) fragmentLinks.emplace_back(page, link);
      if (target == closingDay) continue;
      if (!std::filesystem::is_regular_file(target)) {
        faults.push_back(name + ": link " + link + " names no saved file");
        continue;
      }
      if (target.ends_with(".html") && queued.insert(target).second) pages.push(target);
    }
  }

  for (const auto& [page, link] : fragmentLinks) {
    const std::string target = FilePath(link), fragment = link.substr(link.find('#') + 1);
    if (anchorsOf.count(target) && !fragment.empty() && !anchorsOf[target].count(fragment))
      faults.push_back(page.substr(logDir.size()) + ": link " + link +
                       " points at nothing on its page");
  }
  // The engine saved the pages of every day up to the epilogue, and each of them can be
  // reached from the end page.
  std::set<std::string> saved;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(logDir))
    if (entry.path().extension() == ".html" && entry.path() != logDir + "index.html")
      saved.insert(entry.path().string());
  std::set<std::string> expected;
  for (const char* page :
       {"endpage", "vinfo", "0_1", "0_memo", "0_memohist", "1_1", "1_memo", "1_memohist", "2_1",
        "2_2", "2_memo", "2_memohist", "3_1", "3_memo", "3_memohist"})
    expected.insert(village + page + ".html");
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(queued, saved);

  std::string report;
  for (const std::string& fault : faults) report += "\n  " + fault;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << report;
  for (const std::string& link : outsideLinks)
    std::cout << "left alone, a link outside the saved files: " << link << "\n";

  // The offline check agrees with the browser: the complete archive has no dead reference.
  const TVillageCheck check = CheckVillage(village);
  if (complete) {
    EXPECT_TRUE(check.Dead.empty()) << check.Dead.size() << " dead references";
  }
  const std::vector<std::string>& log = rig.Window.Log;
  std::cout << "requests: "
            << std::count_if(
                   log.begin(), log.end(),
                   [](const std::string& line) { return line.ends_with(SJ(" を取得します...")); })
            << ", references checked: " << check.Checked
            << ", leading to no saved file: " << check.Dead.size() << "\n";
  for (const TDeadReference& dead : check.Dead)
    std::cout << "  " << DeadReferenceLine(dead, village) << "\n";
}

INSTANTIATE_TEST_SUITE_P(Archives, SavedVillageInBrowser,
                         testing::Values(TArchive::Plain, TArchive::Complete),
                         [](const auto& info) {
                           return std::string(info.param == TArchive::Plain ? "Plain" : "Complete");
                         });

}  // namespace
