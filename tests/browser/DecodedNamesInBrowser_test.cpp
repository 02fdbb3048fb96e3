// Images under the names that a complete archive gives them, named by references of every
// spelling, opened from disk in headless Chromium: each image loads exactly when the offline
// check says that its reference leads to a saved file, and the references that the archive
// writes for its decoded names all load.

#include <gtest/gtest.h>

#include <filesystem>

#include "HeadlessChromium.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "archive/VillageCheck.h"
#include "config/NVKTextCodec.h"
#include "web/PercentEncoding.h"

namespace {

using namespace std::chrono_literals;
using TJson = nlohmann::json;

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

// A GIF of one transparent pixel.
const std::string Pixel(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

TEST(DecodedNamesInBrowser, AnImageLoadsExactlyWhereTheOfflineCheckFindsIt) {
  const std::string chromium = THeadlessChromium::Executable();
  ASSERT_FALSE(chromium.empty()) << "chromium is not on PATH and CHROMIUM is not set";

  TTempFolder dir;
  const std::string page = dir.Dir() + "5/";
  std::filesystem::create_directories(CP932ToUTF8(page));
  // The names as saved (CP932 inside, UTF-8 on disk): decoded ones, and literal ones as a
  // plain archive keeps them.
  for (const std::string& name :
       {std::string("img/a b.gif"), std::string("img/s%2Fl.gif"), SJ("img/あ.gif"),
        std::string("img/p%20q.gif"), std::string("x.gif"), std::string("img/back\\.gif")}) {
    std::filesystem::create_directories(
        std::filesystem::path(CP932ToUTF8(dir.Dir() + name)).parent_path());
    WriteFile(CP932ToUTF8(dir.Dir() + name), Pixel);
  }
  const struct {
    std::string Reference;
    bool Loads;
  } cases[] = {
      {"../img/a%20b.gif", true},
      {"../img/a b.gif", true},
      {"../img/s%2Fl.gif", false},
      {"../img/s%252Fl.gif", true},
      {"../img/%E3%81%82.gif", true},
      {SJ("../img/あ.gif"), true},
      {"../img/%82%A0.gif", false},
      {"../img/p%20q.gif", false},
      {"../img/p%2520q.gif", true},
      {"../img/%2e%2E/x.gif", true},
      {"../img/back%5C.gif", true},
      {"../img/back\\.gif", false},
      // The references that the archive writes for names that it decodes.
      {DecodedNameReference("../img/s%2Fl.gif"), true},
      {DecodedNameReference("../img/%82%A0.gif"), true},
      {DecodedNameReference("../img/a%20b.gif"), true},
  };
  std::string html = "<html><head><meta charset=\"shift_jis\"></head><body>\r\n";
  for (const auto& c : cases) html += "<img src=\"" + c.Reference + "\">\r\n";
  WriteFile(CP932ToUTF8(page + "endpage.html"), html + "</body></html>\r\n");

  THeadlessChromium browser(chromium);
  const std::string session = browser.OpenTab();
  bool loaded = false;
  browser.OnEvent = [&](const std::string& method, const TJson&, const std::string& s) {
    if (s == session && method == "Page.loadEventFired") loaded = true;
  };
  browser.Call("Page.enable", TJson::object(), session);
  browser.Call("Page.navigate", {{"url", "file://" + CP932ToUTF8(page) + "endpage.html"}}, session);
  ASSERT_TRUE(browser.WaitUntil([&] { return loaded; }, 15s));
  const TJson images = browser.Call(
      "Runtime.evaluate",
      {{"expression", "[...document.images].map(i => i.complete && i.naturalWidth > 0)"},
       {"returnByValue", true}},
      session)["result"]["value"];
  ASSERT_EQ(images.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string& reference = cases[i].Reference;
    EXPECT_EQ(images[i].get<bool>(), cases[i].Loads) << reference;
    EXPECT_EQ(!IsDeadReference(page, reference), images[i].get<bool>()) << reference;
  }
}

}  // namespace
