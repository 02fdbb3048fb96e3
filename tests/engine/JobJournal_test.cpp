// A village stopped anywhere resumes where it stopped: a complete archive's job keeps a
// journal, and the next job of the village asks the server for robots.txt, the end page and
// only what the stopped one had not saved, and ends with the files of a job that ran
// through. A journal that cannot be trusted is ignored; the plain archive keeps none.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "EngineRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/VillageJournal.h"
#include "archive/VillageManifest.h"
#include "archive/WarcReader.h"

namespace {

using TArchive = TProgramFolder::TArchive;

// Answered 404 in a complete archive: passed over, and named again at the end.
const std::string Missing = "/kvr/img/b.png";
const std::string VInfo = "/kvr/index.cgi?vid=5&cmd=vinfo";

// Where a job is stopped after one of its requests: while its answer arrives (the answer is
// not kept), or in the wait after it.
enum class TStop { InTransfer, InWait };

// What a village leaves, times and the random record IDs of the WARC file apart: every file
// with its bytes, and the manifest's list of files.
struct TVillageTree {
  std::map<std::string, std::string> Files;
  std::vector<std::string> Manifest;
  bool operator==(const TVillageTree&) const = default;
};

class JobJournal : public testing::Test {
 public:
  void SetUp() override {
    Server.ServeVillage();
    Server.Remove(Missing);
  }

  void Create(TEngineRig& rig, TArchive archive, const TVillageServer& server) const {
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"), 10,
                        archive);
    rig.Create();
  }
  // A job of village 5 to its end; returns the requests it made.
  std::vector<std::string> RunWhole(TEngineRig& rig, const TVillageServer& server) {
    const size_t before = server.Requests().size();
    rig.Start(5);
    EXPECT_EQ(rig.Run(), "");
    EXPECT_EQ(rig.Window.Outcomes.back().Kind, TJobOutcome::TKind::Saved);
    const std::vector<std::string> all = server.Requests();
    return {all.begin() + static_cast<long>(before), all.end()};
  }
  // A job of village 5 stopped after its count-th request.
  void RunStopped(TEngineRig& rig, size_t count, TStop how) {
    const size_t due = Server.Requests().size() + count;
    rig.Start(5);
    if (how == TStop::InTransfer) {
      rig.Engine.SetTransferProgress([&] { return Server.Requests().size() == due; });
      EXPECT_NE(rig.Run(), "");
      rig.Engine.SetTransferProgress(nullptr);
    } else {
      while (rig.Engine.State().TimerEnabled && Server.Requests().size() < due) rig.Run(1);
    }
    ASSERT_EQ(Server.Requests().size(), due);
    rig.Engine.StopDownload();
  }

  static std::string Village(const TEngineRig& rig) { return rig.Folder.LogDir() + "T1/kvr/5/"; }
  static TVillageTree Tree(const TEngineRig& rig) {
    TVillageTree tree;
    for (const std::string& file : rig.Folder.LogFiles())
      if (!file.ends_with(VillageManifestName) && !file.ends_with(".warc.gz") &&
          file != "index.html")
        tree.Files[file] = ReadFile(rig.Folder.LogDir() + file);
    if (const std::optional<TVillageManifest> manifest = ReadVillageManifest(Village(rig)))
      for (const TManifestFile& file : manifest->Files)
        tree.Manifest.push_back(file.Path.ends_with(".warc.gz")
                                    ? file.Path
                                    : file.URL + " " + file.Path + " " + file.SHA256);
    return tree;
  }
  // The files that a job may leave only while it runs, or a kill leaves.
  static std::vector<std::string> Temporary(const TEngineRig& rig) {
    std::vector<std::string> files;
    for (const std::string& file : rig.Folder.LogFiles())
      if (file.find("#nvk-") != std::string::npos) files.push_back(file);
    return files;
  }
  static std::vector<std::string> JournalFiles(const TEngineRig& rig) {
    std::vector<std::string> files;
    for (const std::string& file : rig.Folder.LogFiles())
      if (file.find("naveko-journal") != std::string::npos) files.push_back(file);
    return files;
  }
  // The request records of the village's WARC file, by target URI.
  static std::map<std::string, int> WarcRequests(const TEngineRig& rig) {
    std::map<std::string, int> requests;
    for (const TWarcReadRecord& record : ReadWarcFile(Village(rig) + "naveko-village.warc.gz"))
      if (record.Field("WARC-Type") == "request") ++requests[record.Field("WARC-Target-URI")];
    return requests;
  }

  TVillageServer Server;
};

// Stopped after each of its requests (robots.txt, a page, an image, a style sheet that waits
// for its final form, an asset the server does not have, the last page), in the transfer or
// in the wait after it: the next job asks for robots.txt, the end page and exactly what the
// stopped one had not saved, and leaves the files, manifest and WARC records of a whole job.
TEST_F(JobJournal, AStoppedVillageResumesWithExactlyTheMissingRequests) {
  TEngineRig whole;
  Create(whole, TArchive::Complete, Server);
  const std::vector<std::string> all = RunWhole(whole, Server);
  ASSERT_EQ(all.size(), VillageRequestOrder().size());
  ASSERT_NE(std::find(all.begin(), all.end(), Missing), all.end());
  const TVillageTree expectedTree = Tree(whole);
  std::map<std::string, int> everyRequestOnce;
  for (const std::string& target : all) everyRequestOnce[Server.Origin() + target] = 1;
  EXPECT_EQ(WarcRequests(whole), everyRequestOnce);

  for (const TStop how : {TStop::InTransfer, TStop::InWait}) {
    for (size_t count = 1; count <= all.size(); ++count) {
      SCOPED_TRACE(testing::Message()
                   << (how == TStop::InWait ? "in the wait after " : "during ") << all[count - 1]);
      TEngineRig rig;
      Create(rig, TArchive::Complete, Server);
      RunStopped(rig, count, how);
      EXPECT_EQ(Temporary(rig), std::vector<std::string>{});
      EXPECT_FALSE(FileExists(Village(rig) + VillageManifestName));

      const size_t kept = how == TStop::InWait ? count : count - 1;
      std::vector<std::string> expected(all.begin(), all.begin() + 2);
      expected.insert(expected.end(), all.begin() + static_cast<long>(std::max<size_t>(kept, 2)),
                      all.end());
      EXPECT_EQ(RunWhole(rig, Server), expected);
      EXPECT_EQ(Tree(rig), expectedTree);
      EXPECT_EQ(WarcRequests(rig), everyRequestOnce);
      EXPECT_EQ(JournalFiles(rig), std::vector<std::string>{});
      EXPECT_EQ(Temporary(rig), std::vector<std::string>{});
    }
  }
}

// A job stopped twice resumes from what both saved.
TEST_F(JobJournal, AVillageStoppedTwiceResumesFromBoth) {
  TEngineRig whole;
  Create(whole, TArchive::Complete, Server);
  const std::vector<std::string> all = RunWhole(whole, Server);
  TEngineRig rig;
  Create(rig, TArchive::Complete, Server);
  RunStopped(rig, 6, TStop::InWait);
  RunStopped(rig, 5, TStop::InWait);  // robots.txt, the end page and three more
  std::vector<std::string> expected(all.begin(), all.begin() + 2);
  expected.insert(expected.end(), all.begin() + 9, all.end());
  EXPECT_EQ(RunWhole(rig, Server), expected);
  EXPECT_EQ(Tree(rig), Tree(whole));
  EXPECT_EQ(WarcRequests(rig), WarcRequests(whole));
}

// A journal that cannot be trusted is ignored: the village is fetched whole, the assets the
// stopped job saved among them, and the WARC file holds the new job's exchanges alone.
TEST_F(JobJournal, AJournalThatDoesNotMatchIsIgnored) {
  TEngineRig whole;
  Create(whole, TArchive::Complete, Server);
  const std::vector<std::string> all = RunWhole(whole, Server);
  const size_t afterVInfo = std::find(all.begin(), all.end(), VInfo) - all.begin() + 1;
  ASSERT_LT(afterVInfo, all.size());

  TVillageServer other;
  other.ServeVillage();
  other.Remove(Missing);
  struct TCase {
    const char* Name;
    std::function<void(TEngineRig&)> Change;
  };
  const std::vector<TCase> cases = {
      {"another server", [&](TEngineRig& rig) { Create(rig, TArchive::Complete, other); }},
      {"another last day",
       [&](TEngineRig& rig) {
         TVillageJournal journal = *ReadVillageJournal(Village(rig));
         ++journal.LastDay;
         WriteVillageJournal(Village(rig), journal);
       }},
      {"a file of another size",
       [&](TEngineRig& rig) {
         const std::string image = rig.Folder.LogDir() + "T1/kvr/img/a.png";
         std::filesystem::resize_file(image, std::filesystem::file_size(image) / 2);
       }},
      {"a file missing",
       [&](TEngineRig& rig) { std::filesystem::remove(Village(rig) + "vinfo.html"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEngineRig rig;
    Create(rig, TArchive::Complete, Server);
    RunStopped(rig, afterVInfo, TStop::InWait);
    ASSERT_TRUE(FileExists(Village(rig) + VillageJournalName));
    c.Change(rig);
    const TVillageServer& now = std::string(c.Name) == "another server" ? other : Server;
    EXPECT_EQ(RunWhole(rig, now), all);
    std::map<std::string, std::string> files = Tree(rig).Files;
    for (auto& [file, bytes] : files)  // the dead references lead to the server
      for (size_t at = bytes.find(now.Origin()); at != std::string::npos;
           at = bytes.find(now.Origin(), at + Server.Origin().size()))
        bytes.replace(at, now.Origin().size(), Server.Origin());
    EXPECT_EQ(files, Tree(whole).Files);
    std::map<std::string, int> everyRequestOnce;
    for (const std::string& target : all) everyRequestOnce[now.Origin() + target] = 1;
    EXPECT_EQ(WarcRequests(rig), everyRequestOnce);
  }
}

// The plain archive keeps no journal: a job run again after a stop asks again for every page
// and for the assets that are not on disk, as it always did.
TEST_F(JobJournal, ThePlainArchiveKeepsNone) {
  Server.ServeVillage();
  TEngineRig whole;
  Create(whole, TArchive::Plain, Server);
  const std::vector<std::string> all = RunWhole(whole, Server);
  const size_t afterVInfo = std::find(all.begin(), all.end(), VInfo) - all.begin() + 1;

  TEngineRig rig;
  Create(rig, TArchive::Plain, Server);
  RunStopped(rig, afterVInfo, TStop::InWait);
  EXPECT_EQ(JournalFiles(rig), std::vector<std::string>{});
  std::vector<std::string> expected;
  for (const std::string& target : all)
    if (target.starts_with("/kvr/index.cgi") || target == "/robots.txt" ||
        std::find(all.begin(), all.begin() + static_cast<long>(afterVInfo), target) ==
            all.begin() + static_cast<long>(afterVInfo))
      expected.push_back(target);
  EXPECT_EQ(RunWhole(rig, Server), expected);
  EXPECT_EQ(JournalFiles(rig), std::vector<std::string>{});
  EXPECT_EQ(Tree(rig).Files, Tree(whole).Files);
}

}  // namespace
