// The long batch (LongBatch.h) leaves every finished village whole and nothing of a refused
// one, and the HTTP log holds every line. Its memory is measured in bench/.

#include <gtest/gtest.h>

#include <filesystem>

#include "LongBatch.h"
#include "TestFiles.h"
#include "config/NVKResourceString.h"

namespace {

namespace fs = std::filesystem;

// Compares only the end of a line, as the text before it differs from line to line.
size_t CountEnding(const std::vector<std::string>& lines, const std::string& tail) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.ends_with(tail); });
}

TEST(LongBatch, ThreeHundredJobsLeaveWholeVillagesAndAFullLog) {
  TLongBatch batch;
  batch.Run();
  ASSERT_TRUE(batch.Rig.Engine.BatchLines().empty())
      << "the batch stopped more often than it has stopping lines";
  TEngineRig& rig = batch.Rig;
  const int stops = batch.Stops;

  EXPECT_EQ(batch.JobsStarted, 300);
  // The stops alternate between two kinds, with an unfinished village first: 5 stops would mean 3
  // of these errors and 2 robots denials.
  EXPECT_EQ(batch.Errors, std::vector<std::string>(stops / 2 + stops % 2, SNotEndedVLog));
  EXPECT_EQ(std::count(rig.Window.Information.begin(), rig.Window.Information.end(), SRobotsDenied),
            stops / 2);
  EXPECT_EQ(rig.Window.Information.back(), SDownloadCompleted);

  // Every finished village whole; nothing of a refused or unfinished one.
  const std::string log = rig.Folder.LogDir();
  std::vector<std::string> expected;
  // Files outside the village folder are shared, so they are expected once per server however many
  // villages finished. Dropping the first two characters turns T1/kvr/img/a.png into
  // T2/kvr/img/a.png.
  for (const char* server : {"T1", "T2"})
    for (const std::string& file : SavedVillageFiles())
      if (file.find("/kvr/5/") == std::string::npos)
        expected.push_back(std::string(server) + file.substr(2));
  std::vector<std::string> manifests;
  for (const auto& [server, vid] : batch.Finished) {
    for (const std::string& file : SavedVillageFiles())
      if (file.starts_with("T1/kvr/5/"))
        expected.push_back(server + "/kvr/" + std::to_string(vid) + "/" + file.substr(9));
    // Kept apart from expected, because manifests are checked by name only and have no part in the
    // count of saved lines below.
    manifests.push_back(server + "/kvr/" + std::to_string(vid) + "/naveko-village.json");
  }
  std::vector<std::string> all = expected;
  all.insert(all.end(), manifests.begin(), manifests.end());
  all.push_back("index.html");
  // The comparison is by position, so the list must be in sorted order.
  std::sort(all.begin(), all.end());
  ASSERT_EQ(rig.Folder.LogFiles(), all);
  for (const std::string& file : expected) {
    std::string fixture = file.substr(file.find('/'));
    // Maps a file back to the village 5 fixture: T2/kvr/12/0_1.html becomes /kvr/12/0_1.html, the
    // slash after 12 is found at 7, and the result is /kvr/5/0_1.html. Shared paths such as
    // /kvr/img/a.png have no digit at 5 and stay as they are.
    const size_t village = fixture.find('/', 5);
    if (fixture.starts_with("/kvr/") && std::isdigit(static_cast<unsigned char>(fixture[5])))
      fixture = "/kvr/5" + fixture.substr(village);
    ASSERT_EQ(ReadFileBytes(log + file), EngineData("saved/T1" + fixture)) << file;
  }
  // The file list names no folders, so an empty one would show only here.
  EXPECT_FALSE(fs::exists(log + "T3"));

  // One log line for each request and each outcome.
  const std::vector<std::string>& lines = rig.Window.Log;
  const size_t requests = batch.First.Requests().size() + batch.Second.Requests().size() +
                          batch.Refusing.Requests().size();
  EXPECT_EQ(CountEnding(lines, SJ(" を取得します...")), requests);
  EXPECT_EQ(CountEnding(lines, SJ(" を取得しました。")), requests);
  // Equality also means that shared files were saved once per server, not again for each village.
  EXPECT_EQ(CountEnding(lines, SJ(" に保存しました。")), expected.size());
  EXPECT_EQ(CountEnding(lines, SDownloadStopped), static_cast<size_t>(stops));
  EXPECT_EQ(lines.back(), SDownloadCompleted);
}

}  // namespace
