// naveko-cli's library commands in-process: list, index and verify over a log folder of two
// servers, three villages and one incomplete, with a changed byte in one saved file.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliTestSupport.h"
#include "CliTestTexts.h"
#include "SavedLibrary.h"
#include "archive/LibraryIndex.h"
#include "cli/CliRunner.h"
#include "cli/CliVerify.h"
#include "config/NVKTextCodec.h"

namespace {

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

class CliLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteTestIni(Folder.Path(), 1, {"TEST"});
    Manifests.push_back(
        Library.Add({"TEST", "Server TEST", 1, SJ("1 試験\tの村"), 2, 1'800'000'000, true}));
    Manifests.push_back(
        Library.Add({"TEST", "Server TEST", 3, SJ("3 <途中> の村"), 0, 1'700'000'000, false}));
    Manifests.push_back(
        Library.Add({"OLD", SJ("昔の鯖"), 2, SJ("2　潮騒&の村"), 1, 1'750'000'000, true}));
    // One byte of a saved page changed, its size the same: only a hash sees it.
    const std::string page = Library.VillageFolder("TEST", 1) + "1_1.html";
    std::string bytes = *ReadFileBytes(page);
    bytes[6] = 'X';
    WriteTestFile(page, bytes);
  }
  int Run(const TCliCommand& command) {
    TTerminalWindow window(Out, Err, false, 80);
    TSteadyTickClock clock;
    TCliRunner runner(window, clock, Stop);
    return runner.Run(command, Folder.Dir());
  }
  static TCliCommand Command(TCliCommandKind kind) {
    TCliCommand command;
    command.Kind = kind;
    return command;
  }
  static long long Bytes(const TVillageManifest& m) {
    long long bytes = 0;
    for (const TManifestFile& file : m.Files) bytes += file.Size;
    return bytes;
  }

  TTempFolder Folder;
  TSavedLibrary Library{UTF8ToCP932(Folder.Dir()) + "log/"};
  std::vector<TVillageManifest> Manifests;
  TStopFlag Stop{0};
  std::ostringstream Out, Err;
};

// Below a header line, without the village number that the titles begin with (before a
// blank or a full-width one); the folder on the errors, so that the output is the table
// alone.
TEST_F(CliLibraryTest, ListShowsEveryVillageOnOneLineSortedAsTheIndexPage) {
  ASSERT_EQ(Run(Command(TCliCommandKind::List)), CliExitOK) << Err.str();
  // The incomplete village's size is what its folder holds, its time its end page's.
  const TLibraryVillage incomplete = ReadLibrary(Library.LogPath(), {})[2];
  ASSERT_EQ(incomplete.Vid, 3);
  EXPECT_EQ(Out.str(),
            "SERVER\tVILLAGE\tTITLE\tDAYS\tBYTES\tSAVED AT\tSTATE\n"
            "OLD\t2\t潮騒&の村\t2\t" +
                std::to_string(Bytes(Manifests[2])) + "\t" + ReadableTime(1'750'000'000) + "\t" +
                TrU("complete") + "\n" + "TEST\t1\t試験 の村\t3\t" +
                std::to_string(Bytes(Manifests[0])) + "\t" + ReadableTime(1'800'000'000) + "\t" +
                TrU("complete") + "\n" + "TEST\t3\t<途中> の村\t\t" +
                std::to_string(incomplete.Bytes) + "\t" + ReadableTime(incomplete.SavedAt) + "\t" +
                TrU("incomplete") + "\n");
  EXPECT_EQ(Err.str(), "Saved villages in " + Folder.Dir() + "log/\n");

  // An empty log folder: no table, and a message that names the folder.
  std::filesystem::remove_all(Folder.Path() / "log");
  std::filesystem::create_directory(Folder.Path() / "log");
  Out.str("");
  Err.str("");
  EXPECT_EQ(Run(Command(TCliCommandKind::List)), CliExitOK);
  EXPECT_EQ(Out.str(), "");
  EXPECT_EQ(Err.str(), "No saved village in " + Folder.Dir() + "log/\n");
}

// One JSON object per line and village, in the table's order: its columns, the decision
// of a resume, and the manifest's fields as the file holds them.
TEST_F(CliLibraryTest, ListAsJSONLinesForScripts) {
  // A manifest that cannot be read proves nothing, as for the table.
  WriteTestFile(Library.VillageFolder("TEST", 3) + VillageManifestName, "{");
  TCliCommand list = Command(TCliCommandKind::List);
  list.Options.Json = true;
  ASSERT_EQ(Run(list), CliExitOK) << Err.str();
  std::vector<nlohmann::json> lines;
  std::istringstream out(Out.str());
  for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u) << Out.str();
  EXPECT_EQ(Err.str(), "Saved villages in " + Folder.Dir() + "log/\n");

  const nlohmann::json& old = lines[0];
  EXPECT_EQ(old["server_id"], "OLD");
  EXPECT_EQ(old["server_name"], "昔の鯖");
  EXPECT_EQ(old["folder"], "OLD/kvr/2/");
  EXPECT_EQ(old["vid"], 2);
  EXPECT_EQ(old["title"], "2　潮騒&の村");
  EXPECT_EQ(old["saved_whole"], true);
  EXPECT_EQ(old["days"], 2);
  EXPECT_EQ(old["bytes"], Bytes(Manifests[2]));
  EXPECT_EQ(old["saved_at"], FormatISO8601(1'750'000'000));
  EXPECT_EQ(old["manifest"], nlohmann::json::parse(ManifestToJSON(Manifests[2])));

  EXPECT_EQ(lines[1]["vid"], 1);
  EXPECT_EQ(lines[1]["title"], "1 試験\tの村");
  EXPECT_EQ(lines[1]["manifest"]["files"].size(), Manifests[0].Files.size());
  const nlohmann::json& incomplete = lines[2];
  EXPECT_EQ(incomplete["vid"], 3);
  EXPECT_EQ(incomplete["saved_whole"], false);
  EXPECT_TRUE(incomplete["days"].is_null());
  EXPECT_TRUE(incomplete["manifest"].is_null());

  // The option is list's alone.
  EXPECT_THROW(ParseCliCommand({"--json", "servers"}), ECliUsage);
}

TEST_F(CliLibraryTest, IndexWritesThePageAndSaysWhere) {
  ASSERT_EQ(Run(Command(TCliCommandKind::Index)), CliExitOK) << Err.str();
  const std::string index = Folder.Dir() + "log/index.html";
  EXPECT_EQ(Out.str(), index + "\n");
  const std::string page = ReadFile(index);
  EXPECT_NE(page.find("<h2>昔の鯖 <small>(OLD)</small></h2>"), std::string::npos);
  EXPECT_NE(page.find(">3 &lt;途中&gt; の村</a>"), std::string::npos);
  EXPECT_NE(page.find("<h2>Server TEST <small>(TEST)</small></h2>"), std::string::npos);

  // A log folder that cannot take the page: the system's message, nothing left behind.
  std::filesystem::remove(index);
  std::filesystem::create_directory(index);
  Out.str("");
  EXPECT_EQ(Run(Command(TCliCommandKind::Index)), CliExitJobFailed);
  EXPECT_NE(Err.str().find("index.html"), std::string::npos) << Err.str();
  EXPECT_EQ(Out.str(), "");
  EXPECT_FALSE(std::filesystem::exists(index + ".#nvk-tmp"));
}

// The changed byte is named, and fails the check with no dead reference; the village saved
// whole passes; one without a manifest fails. A manifest checked ends with its count.
TEST_F(CliLibraryTest, VerifyNamesTheFileThatDiffersFromItsManifest) {
  struct TCase {
    std::string Village;
    int Status;
    std::string Out;
    std::string Count;
  } cases[] = {
      {"TEST/kvr/1/", CliExitJobFailed, "TEST/kvr/1/1_1.html の内容が保存記録と違います。\n",
       "manifest: 6 files compared, 1 differs\n"},
      {"OLD/kvr/2/", CliExitOK, "", "manifest: 5 files compared, 0 differ\n"},
      {"TEST/kvr/3/", CliExitJobFailed,
       "TEST/kvr/3/ には保存記録 naveko-village.json "
       "がありません。最後まで保存された村ではありません。\n",
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Village);
    const std::string folder = Folder.Dir() + "log/" + c.Village;
    TCliCommand command = Command(TCliCommandKind::Verify);
    command.Folder = UTF8ToCP932(folder);
    std::ostringstream out, err;
    EXPECT_EQ(RunVerify(command, Folder.Dir(), out, err), c.Status);
    const std::string lines = out.str();
    // The reference check's summary first, then the manifest's differences by full path.
    const size_t summaryEnd = lines.find('\n') + 1;
    EXPECT_NE(lines.substr(0, summaryEnd).find("件です。"), std::string::npos) << lines;
    std::string expected = c.Out;
    if (!expected.empty()) expected.insert(0, Folder.Dir() + "log/");
    EXPECT_EQ(lines.substr(summaryEnd), expected + c.Count);
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
