// The library that whole jobs leave: the village's manifest, the index page, and saved
// villages passed over by the batch runner and the start button.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "EngineRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

using TJson = nlohmann::json;
const std::string V = "/kvr/index.cgi?vid=5";

class VillageLibrary : public testing::Test {
 protected:
  void SetUp() override { Server.ServeVillage(); }

  using TArchive = TProgramFolder::TArchive;
  void Create(bool skipSaved, const std::vector<std::string>& args = {},
              TArchive archive = TArchive::Plain) {
    // A line before the server section stays in [Grobal].
    Rig.Folder.WriteIni(std::string(skipSaved ? "SkipSavedVillages=1\r\n" : "") +
                            TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"),
                        10, archive);
    Rig.Create(args);
  }
  std::string RunVillage() {
    Rig.Start(5);
    return Rig.Run();
  }
  std::string Village() const { return Rig.Folder.LogDir() + "T1/kvr/5/"; }
  std::string ManifestPath() const { return Village() + VillageManifestName; }
  std::string IndexPath() const { return Rig.Folder.LogDir() + "index.html"; }
  std::string IndexState() const {
    return IndexPageState(ReadFileBytes(IndexPath()).value_or(""), "T1/kvr/5/");
  }

  TVillageServer Server;
  TEngineRig Rig;
};

class WholeJob : public VillageLibrary, public testing::WithParamInterface<bool> {};

// The plain archive and the complete one, which saves more files of its own.
TEST_P(WholeJob, ListsEverySavedFileWithItsSizeAndHash) {
  const bool complete = GetParam();
  // An image the server does not have: the complete archive passes it over and, as the job
  // completes, rewrites the end page's reference to it, after which the page is hashed.
  if (complete) Server.Serve(V, EngineData("village/end.html") + "<img src=\"./img/gone.png\">");
  Create(false, {}, complete ? TArchive::Complete : TArchive::Plain);
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(RunVillage(), "");
  const std::time_t after = std::time(nullptr);

  const TJson m = TJson::parse(*ReadFileBytes(ManifestPath()));
  std::vector<std::string> keys;
  for (const auto& item : m.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"complete_archive", "ended_at", "files", "folder", "format",
                                      "last_day", "program_version", "server_id", "server_name",
                                      "started_at", "title", "vid", "village_url"}));
  EXPECT_EQ(m["format"], 1);
  EXPECT_EQ(m["server_id"], "T1");
  EXPECT_EQ(m["server_name"], "Server T1");
  EXPECT_EQ(m["village_url"], Server.Origin() + V);
  EXPECT_EQ(m["folder"], "kvr/5/");
  EXPECT_EQ(m["vid"], 5);
  EXPECT_EQ(m["title"], "5 テスト村");
  EXPECT_EQ(m["last_day"], 1);
  EXPECT_EQ(m["program_version"], "Version 1.01");
  EXPECT_EQ(m["complete_archive"], complete ? 1 : 0);
  const std::optional<std::time_t> started = ParseISO8601(m["started_at"]);
  const std::optional<std::time_t> ended = ParseISO8601(m["ended_at"]);
  ASSERT_TRUE(started && ended);
  EXPECT_LE(before, *started);
  EXPECT_LE(*started, *ended);
  EXPECT_LE(*ended, after);

  // Every file of the saved tree but the library's own, each once, as it is on disk.
  std::set<std::string> tree, listed;
  for (const std::string& file : Rig.Folder.LogFiles())
    if (file != "index.html" && file != "T1/kvr/5/" + VillageManifestName)
      tree.insert(file.substr(3));
  std::map<std::string, std::string> urls;
  for (const TJson& file : m["files"]) {
    std::vector<std::string> fileKeys;
    for (const auto& item : file.items()) fileKeys.push_back(item.key());
    EXPECT_EQ(fileKeys, (std::vector<std::string>{"path", "sha256", "size", "url"}));
    const std::string path = file["path"];
    EXPECT_TRUE(listed.insert(path).second) << path;
    const std::string disk = Rig.Folder.LogDir() + "T1/" + path;
    EXPECT_EQ(file["size"], ReadFileBytes(disk)->size()) << path;
    EXPECT_EQ(file["sha256"], *FileSHA256(disk)) << path;
    urls[path] = file["url"];
  }
  EXPECT_EQ(listed, tree);
  EXPECT_EQ(urls["kvr/5/endpage.html"], Server.Origin() + V);
  EXPECT_EQ(urls["kvr/5/1_2.html"], Server.Origin() + V + "&turn=1&move=page&pageno=2&row=200");
  EXPECT_EQ(urls["common/style.css"], Server.Origin() + "/common/style.css");
  EXPECT_TRUE(IsVillageSaved(Rig.Folder.LogDir() + "T1/", Village(), "T1", 5));

  // The index page is made after the job and links the village.
  const std::string index = *ReadFileBytes(Rig.Folder.LogDir() + "index.html");
  EXPECT_NE(index.find("<a href=\"T1/kvr/5/endpage.html\">5 テスト村</a>"), std::string::npos);
}

TEST_F(VillageLibrary, TheTitleIsTheTextOfTheEndPagesHeading) {
  std::string end = EngineData("village/end.html");
  const std::string heading = UTF8ToCP932("<h2>5 テスト村</h2>");
  const std::string markup =
      UTF8ToCP932("<a href=\"./index.cgi?vid=5\">5 テスト村\r\n&amp; &lt;b&gt;</a>");
  end.replace(end.find(heading), heading.size(), "<h2>" + markup + "</h2>");
  Server.Serve(V, end);
  Create(false);
  ASSERT_EQ(RunVillage(), "");

  // The window shows the heading as it stands; the manifest and the index its text.
  EXPECT_EQ(Rig.Engine.State().VTitle, markup);
  const TJson m = TJson::parse(*ReadFileBytes(ManifestPath()));
  EXPECT_EQ(m["title"], "5 テスト村 & <b>");
  const std::string index = *ReadFileBytes(Rig.Folder.LogDir() + "index.html");
  EXPECT_NE(index.find("<a href=\"T1/kvr/5/endpage.html\">5 テスト村 &amp; &lt;b&gt;</a>"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Archives, WholeJob, testing::Bool(),
                         [](const auto& info) { return info.param ? "Complete" : "Plain"; });

TEST_F(VillageLibrary, ARunAgainTakesTheManifestAwayAtItsFirstWriteAndOneWithoutWritesKeepsIt) {
  Create(false);
  ASSERT_EQ(RunVillage(), "");
  const std::string first = *ReadFileBytes(ManifestPath());
  EXPECT_EQ(IndexState(), "完了");

  // Not ended now: nothing is written, and the manifest of the whole village stays. A job
  // that wrote nothing leaves the index page alone.
  std::filesystem::remove(IndexPath());
  Server.Serve(V, SJ("<html><title>5 テスト村</title></html>"));
  EXPECT_EQ(RunVillage(), SJ("指定した村はまだ終了していません。"));
  EXPECT_EQ(ReadFileBytes(ManifestPath()), first);
  EXPECT_FALSE(FileExists(IndexPath()));

  // Stopped after its end page: the village is no longer whole, and neither the manifest
  // nor the index page says it is.
  Server.ServeVillage();
  Server.Remove(V + "&cmd=vinfo");
  EXPECT_EQ(RunVillage(), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_TRUE(FileExists(Village() + "endpage.html"));
  EXPECT_FALSE(FileExists(ManifestPath()));
  EXPECT_EQ(IndexState(), "未完了");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Rig.Folder.Dir()))
    EXPECT_EQ(entry.path().string().find(".#nvk-tmp"), std::string::npos) << entry.path();
}

// The index page is no part of the job: one that cannot be written leaves the village saved.
TEST_F(VillageLibrary, AnIndexPageThatCannotBeWrittenIsAWarningAndTheVillageStaysSaved) {
  Create(false);
  std::filesystem::create_directories(CP932ToUTF8(IndexPath()));
  EXPECT_EQ(RunVillage(), "");
  EXPECT_EQ(Rig.Window.Outcomes, std::vector<TJobOutcome>{TJobOutcome::TKind::Saved});
  EXPECT_EQ(Rig.Window.BatchEnds, 1);
  EXPECT_TRUE(IsVillageSaved(Rig.Folder.LogDir() + "T1/", Village(), "T1", 5));
  EXPECT_EQ(Rig.Warnings,
            std::vector<std::string>{SJ("保存した村の一覧を更新できませんでした。ファイル \"") +
                                     IndexPath() + SJ("\" に書き込めません。Is a directory")});
  EXPECT_FALSE(FileExists(IndexPath() + AtomicTempSuffix));
}

// The second line names the village that the first one saved.
TEST_F(VillageLibrary, ABatchPassesOverSavedVillagesWithoutARequest) {
  Create(true, {Rig.Folder.WriteFile("jobs.txt", "T1,5\r\n!GET T1,5\r\nT1,5\r\n")});
  ASSERT_EQ(Rig.Run(), "");
  EXPECT_EQ(Server.Requests(), VillageRequestOrder());
  const std::string skipped = SJ("T1 の 5 村は保存済みなのでスキップします。");
  const std::vector<std::string>& log = Rig.Window.Log;
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{skipped, skipped, SJ("ダウンロードを完了しました。")}));
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SJ("バッチ処理を完了しました。")});
  EXPECT_TRUE(Rig.Engine.Ready());
  using K = TJobOutcome::TKind;
  EXPECT_EQ(Rig.Window.Outcomes,
            (std::vector<TJobOutcome>{K::Saved, K::SkippedAsSaved, K::SkippedAsSaved}));

  // A file gone: the village is no longer saved whole, and is fetched again.
  std::filesystem::remove(CP932ToUTF8(Village() + "1_memo.html"));
  EXPECT_EQ(RunVillage(), "");
  EXPECT_EQ(Server.Requests().size(), 2 * VillageRequestOrder().size() - 4);  // 4 assets saved
  EXPECT_TRUE(IsVillageSaved(Rig.Folder.LogDir() + "T1/", Village(), "T1", 5));
}

TEST_F(VillageLibrary, TheStartButtonSaysWhyASavedVillageIsNotFetched) {
  Create(true);
  ASSERT_EQ(RunVillage(), "");
  const size_t requests = Server.Requests().size();
  Rig.Window.Information.clear();

  Rig.Start(5);
  EXPECT_EQ(Server.Requests().size(), requests);
  EXPECT_EQ(Rig.Window.Log.back(), SJ("T1 の 5 村は保存済みなのでスキップします。"));
  EXPECT_EQ(Rig.Window.Information,
            std::vector<std::string>{SJ("T1 の 5 村は保存済みなので取得しませんでした。"
                                        "取得し直すには、オプションの「保存済みの村はスキップする」"
                                        "を外して下さい。")});
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);

  // With the option off the same button fetches the village again.
  Rig.Engine.Settings().SkipSavedVillages = false;
  Rig.Start(5);
  EXPECT_FALSE(Rig.Engine.Ready());
  EXPECT_EQ(Rig.Run(), "");
  EXPECT_GT(Server.Requests().size(), requests);
}

}  // namespace
