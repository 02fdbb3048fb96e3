// The library's index page opened from disk in headless Chromium: it loads with no failed
// request and nothing but itself, its rows read back through the browser's own HTML parser
// hold the titles as they were (escaped on the way), and every link leads to a saved end
// page.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "HeadlessChromium.h"
#include "SavedLibrary.h"
#include "archive/LibraryIndex.h"
#include "config/NVKTextCodec.h"

namespace {

using namespace std::chrono_literals;
using TJson = nlohmann::json;

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

// Each section's heading and rows: the cells' texts and the link's resolved address.
const char* RowsOfThePage = R"JS(
[...document.querySelectorAll('section')].map(section => ({
  heading: section.querySelector('h2').textContent,
  rows: [...section.querySelectorAll('tbody tr')].map(row => ({
    incomplete: row.classList.contains('incomplete'),
    cells: [...row.cells].map(cell => cell.textContent),
    link: row.querySelector('a').href,
  })),
}))
)JS";

TEST(LibraryIndexInBrowser, LoadsAloneAndShowsEveryVillageLinkedToItsEndPage) {
  const std::string chromium = THeadlessChromium::Executable();
  ASSERT_FALSE(chromium.empty()) << "chromium is not on PATH and CHROMIUM is not set";

  TSavedLibrary library;
  library.Add({"HN", SJ("ほの開発室"), 1, SJ("1 <b>灯台</b>&amp; 岬の村"), 3, 1'800'000'000, true});
  library.Add({"HN", SJ("ほの開発室"), 12, SJ("12 ①髙﨑の村"), 0, 1'800'000'100, false});
  library.Add({SJ("月"), SJ("月の鯖 & <仲間>"), 2, SJ("2 潮騒の村"), 1, 1'700'000'000, true});
  std::filesystem::last_write_time(
      CP932ToUTF8(library.VillageFolder("HN", 12) + "endpage.html"),
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(1'790'000'000)));
  WriteLibraryIndex(library.LogPath(), {});
  const std::string index = CP932ToUTF8(library.LogPath()) + "index.html";

  THeadlessChromium browser(chromium);
  const std::string session = browser.OpenTab();
  std::map<std::string, std::string> requests;  // URL by request id
  std::vector<std::string> faults;
  bool loaded = false;
  size_t finished = 0;
  browser.OnEvent = [&](const std::string& method, const TJson& params, const std::string& s) {
    if (s != session) return;
    if (method == "Network.requestWillBeSent")
      requests[params["requestId"]] = params["request"]["url"];
    else if (method == "Network.loadingFinished")
      ++finished;
    else if (method == "Network.loadingFailed")
      faults.push_back(requests[params["requestId"]] + ": " + params.value("errorText", ""));
    else if (method == "Page.loadEventFired")
      loaded = true;
    else if (method == "Runtime.exceptionThrown")
      faults.push_back(params.dump());
  };
  for (const char* domain : {"Network.enable", "Page.enable", "Runtime.enable"})
    browser.Call(domain, TJson::object(), session);
  browser.Call("Page.navigate", {{"url", "file://" + index}}, session);
  ASSERT_TRUE(browser.WaitUntil([&] { return loaded && finished == requests.size(); }, 15s));
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_EQ(requests.size(), 1u);  // the page alone: its style is inside it
  EXPECT_EQ(requests.begin()->second, "file://" + index);

  const TJson sections =
      browser.Call("Runtime.evaluate", {{"expression", RowsOfThePage}, {"returnByValue", true}},
                   session)["result"]["value"];
  ASSERT_EQ(sections.size(), 2u) << sections.dump(1);
  EXPECT_EQ(sections[0]["heading"], "ほの開発室 (HN)");
  EXPECT_EQ(sections[1]["heading"], "月の鯖 & <仲間> (月)");
  const TJson& hn = sections[0]["rows"];
  ASSERT_EQ(hn.size(), 2u);
  EXPECT_EQ(hn[0]["cells"][0], "1");
  EXPECT_EQ(hn[0]["cells"][1], "1 <b>灯台</b>&amp; 岬の村");
  EXPECT_EQ(hn[0]["cells"][2], "4");
  EXPECT_EQ(hn[0]["cells"][7], "完了");
  EXPECT_FALSE(hn[0]["incomplete"]);
  EXPECT_EQ(hn[1]["cells"][1], "12 ①髙﨑の村");
  EXPECT_EQ(hn[1]["cells"][7], "未完了");
  EXPECT_TRUE(hn[1]["incomplete"]);
  EXPECT_EQ(sections[1]["rows"][0]["cells"][1], "2 潮騒の村");

  // Every link leads to the saved end page of its village.
  const std::string log = CP932ToUTF8(library.LogPath());
  const std::vector<std::string> ends = {
      log + "HN/kvr/1/endpage.html", log + "HN/kvr/12/endpage.html", log + "月/kvr/2/endpage.html"};
  std::vector<std::string> linked;
  for (const TJson& section : sections)
    for (const TJson& row : section["rows"]) linked.push_back(FilePath(row["link"]));
  EXPECT_EQ(linked, ends);
  for (const std::string& end : ends) EXPECT_TRUE(std::filesystem::is_regular_file(end)) << end;
}

}  // namespace
