// The library read from a log folder of two servers, and its index page.
#include "archive/Library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "SavedLibrary.h"
#include "archive/LibraryIndex.h"
#include "archive/VillageManifest.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKTextCodec.h"

namespace {

using namespace std::chrono_literals;

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    Library.Add({"HN", SJ("ほの開発室"), 1, SJ("1 <灯台&岬> の村"), 3, 1'800'000'000, true});
    // The heading of a real server's end page, as a stopped job leaves it without a manifest.
    Library.Add({"HN", SJ("ほの開発室"), 12,
                 SJ("<a href=\"./sow.cgi?vid=12\">12\r\n 表示の村 &amp; &lt;b&gt;</a>"), 0,
                 1'800'000'100, false});
    Library.Add({"A1", SJ("別の鯖 & 仲間"), 2, SJ("2 \"潮騒\" の村"), 1, 1'700'000'000, true});
    // A stopped job's end page has no manifest, and is older than village 1.
    std::filesystem::last_write_time(
        CP932ToUTF8(Library.VillageFolder("HN", 12) + "endpage.html"),
        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(1'790'000'000)));
    // Files that are no village folder: the server's own files and the index.
    WriteTestFile(Library.LogPath() + "index.html", "old");
    WriteTestFile(Library.ServerFolder("HN") + "common/kvr.js", "js");
  }
  TSavedLibrary Library;
};

TEST_F(LibraryTest, VillagesOfEveryServerGroupedAndNewestFirst) {
  const std::vector<TLibraryVillage> v =
      ReadLibrary(Library.LogPath(), {{"HN", "ignored"}, {"ZZ", "z"}});
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].Folder, "A1/kvr/2/");
  EXPECT_EQ(v[1].Folder, "HN/kvr/1/");
  EXPECT_EQ(v[2].Folder, "HN/kvr/12/");

  EXPECT_EQ(v[0].ServerName, SJ("別の鯖 & 仲間"));
  EXPECT_EQ(v[1].ServerName, SJ("ほの開発室"));
  EXPECT_EQ(v[1].Title, SJ("1 <灯台&岬> の村"));
  EXPECT_TRUE(v[1].Complete);
  EXPECT_EQ(v[1].Vid, 1);
  EXPECT_EQ(v[1].Days, 4);
  EXPECT_EQ(v[1].Pages, 6);
  EXPECT_EQ(v[1].Assets, 1);
  EXPECT_EQ(v[1].SavedAt, 1'800'000'000);
  long long bytes = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(CP932ToUTF8(Library.VillageFolder("HN", 1))))
    if (entry.path().filename() != CP932ToUTF8(VillageManifestName)) bytes += entry.file_size();
  EXPECT_EQ(v[1].Bytes, bytes + 8);

  // The incomplete village: what its folder shows, the text of its end page's heading.
  EXPECT_FALSE(v[2].Complete);
  EXPECT_EQ(v[2].Vid, 12);
  EXPECT_EQ(v[2].Title, SJ("12 表示の村 & <b>"));
  EXPECT_EQ(v[2].ServerName, "ignored");
  EXPECT_EQ(v[2].Days, 0);
  EXPECT_EQ(v[2].Pages, 3);
  EXPECT_EQ(v[2].SavedAt, 1'790'000'000);
}

// The text of a file with one part of it replaced.
void Replace(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = *ReadFileBytes(path);
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  WriteTestFile(path, bytes.replace(at, from.size(), to));
}

// Whatever keeps a batch's resume from passing the village over lists it as incomplete.
TEST(Library, AVillageNotSavedWholeIsListedAsIncomplete) {
  const std::pair<const char*, std::function<void(const TSavedLibrary&)>> cases[] = {
      {"a manifest that cannot be read",
       [](const TSavedLibrary& l) {
         WriteTestFile(l.VillageFolder("A1", 2) + VillageManifestName, "{\"format\":");
       }},
      {"a page of another size",
       [](const TSavedLibrary& l) { WriteTestFile(l.VillageFolder("A1", 2) + "0_1.html", "cut"); }},
      {"the shared image gone",
       [](const TSavedLibrary& l) {
         std::filesystem::remove(CP932ToUTF8(l.ServerFolder("A1") + "kvr/img/a.png"));
       }},
      {"the manifest of another village",
       [](const TSavedLibrary& l) {
         Replace(l.VillageFolder("A1", 2) + VillageManifestName, "\"vid\": 2", "\"vid\": 3");
       }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    TSavedLibrary library;
    library.Add({"A1", SJ("別の鯖 & 仲間"), 2, SJ("2 \"潮騒\" の村"), 1, 1'700'000'000, true});
    damage(library);
    EXPECT_FALSE(
        IsVillageSaved(library.ServerFolder("A1"), library.VillageFolder("A1", 2), "A1", 2));
    const std::vector<TLibraryVillage> v = ReadLibrary(library.LogPath(), {});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].Folder, "A1/kvr/2/");
    EXPECT_FALSE(v[0].Complete);
    EXPECT_EQ(v[0].ServerName, "A1");
    EXPECT_EQ(v[0].Title, SJ("2 \"潮騒\" の村"));
    EXPECT_EQ(v[0].Days, 0);
  }
}

TEST_F(LibraryTest, TheDaysOfTheLargestLastDayAreCounted) {
  Replace(Library.VillageFolder("HN", 1) + VillageManifestName, "\"last_day\": 3",
          "\"last_day\": 2147483647");
  const std::vector<TLibraryVillage> v = ReadLibrary(Library.LogPath(), {});
  ASSERT_TRUE(v[1].Complete);
  EXPECT_EQ(v[1].Days, 2147483648LL);
}

TEST_F(LibraryTest, TheIndexPageEscapesEveryTextAndLinksTheEndPages) {
  WriteLibraryIndex(Library.LogPath(), {});
  const std::string page = *ReadFileBytes(Library.LogPath() + "index.html");
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"HN/kvr/1/endpage.html\">1 &lt;灯台&amp;岬&gt; の村</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"A1/kvr/2/endpage.html\">2 &quot;潮騒&quot; の村</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>別の鯖 &amp; 仲間 <small>(A1)</small></h2>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"HN/kvr/12/endpage.html\">12 表示の村 &amp; &lt;b&gt;</a>"),
            std::string::npos);
  EXPECT_EQ(page.find("<灯台"), std::string::npos);
  EXPECT_EQ(page.find("& 仲間"), std::string::npos);
  // Grouped by server: A1's section, then HN's with the complete village before the other.
  const size_t a1 = page.find("(A1)"), hn = page.find("(HN)"), one = page.find("HN/kvr/1/"),
               twelve = page.find("HN/kvr/12/");
  EXPECT_LT(a1, hn);
  EXPECT_LT(hn, one);
  EXPECT_LT(one, twelve);
  EXPECT_NE(page.find("<tr class=\"incomplete\"><td class=\"number\">12</td>"), std::string::npos);
  EXPECT_EQ(CP932ToUTF8(UTF8ToCP932(page)), page);  // UTF-8 throughout
  EXPECT_FALSE(std::filesystem::exists(CP932ToUTF8(Library.LogPath()) + "index.html.#nvk-tmp"));
}

TEST(LibraryIndex, AnEmptyOrMissingLogFolderGivesAPageWithNoVillage) {
  TSavedLibrary library;
  EXPECT_TRUE(ReadLibrary(library.LogPath(), {}).empty());
  WriteLibraryIndex(library.LogPath(), {});
  const std::string page = *ReadFileBytes(library.LogPath() + "index.html");
  EXPECT_NE(page.find("<p class=\"summary\">0 村、0 サーバ</p>"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
}

// Writers of the index page (a job's end, the index command, another copy) take turns, and
// each reads the library once it holds the lock: one that began while another wrote cannot
// put back a page older than the other's.
TEST(LibraryIndex, AWriterWaitsForTheOneBeforeAndReadsTheLibraryAfterIt) {
  TSavedLibrary library;
  library.Add({});
  const std::string index = library.LogPath() + LibraryIndexName;
  auto before = std::make_unique<TNVKWriterLock>(LibraryIndexLockName);
  std::thread writer([&] { WriteLibraryIndex(library.LogPath(), {}); });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(FileExists(index));
  // What the writer before saved while the other waited.
  library.Add({.Vid = 2, .Title = "2 village"});
  before.reset();
  writer.join();
  EXPECT_NE(ReadFileBytes(index).value_or("").find("HN/kvr/2/endpage.html"), std::string::npos);
}

// One unit convention for the index page and naveko-cli's summary: 1 kB is 1000 bytes, and
// a value that rounds up to the next unit is told in it.
TEST(LibraryIndex, ReadableSizes) {
  const std::pair<long long, const char*> cases[] = {{0, "0 B"},
                                                     {999, "999 B"},
                                                     {1000, "1.0 kB"},
                                                     {1'250, "1.2 kB"},
                                                     {9'949, "9.9 kB"},
                                                     {9'960, "10 kB"},
                                                     {49'152, "49 kB"},
                                                     {999'499, "999 kB"},
                                                     {999'500, "1.0 MB"},
                                                     {5'000'001, "5.0 MB"},
                                                     {3'400'000'000, "3.4 GB"},
                                                     {3'000'000'000'000, "3.0 TB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ReadableSize(bytes), text) << bytes;
}

}  // namespace
