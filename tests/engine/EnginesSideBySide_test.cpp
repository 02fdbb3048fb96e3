// Two engines in one process share nothing: each with its own settings, client, cookies,
// clock and window, they archive two villages of two servers on two threads at once, and
// each archive is the one its engine makes alone. Run under ThreadSanitizer too (the tsan
// preset), where a race between them fails the test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "EngineRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/WarcReader.h"

namespace {

// Every file the job leaves, by its path below the log folder; the manifest's times are
// blanked and the library's index, which lists them, is left out. The WARC file's records
// have ids and dates of their own: its exchanges stand for it, and the manifest's hash of it
// is blanked.
std::map<std::string, std::string> Archive(const TProgramFolder& folder) {
  static const std::regex Time("\"(started_at|ended_at)\": \"[^\"]*\"");
  static const std::regex WarcHash(
      "(warc\\.gz\",\\s*\"sha256\": \")[0-9a-f]+(\",\\s*\"size\": )[0-9]+");
  std::map<std::string, std::string> files;
  for (const std::string& path : folder.LogFiles()) {
    if (path == "index.html") continue;
    if (path.ends_with(".warc.gz")) {
      for (const TWarcReadRecord& record : ReadWarcFile(folder.LogDir() + path))
        if (record.Field("WARC-Type") != "warcinfo")
          files[path] += record.Field("WARC-Type") + " " + record.Field("WARC-Target-URI") + "\n";
      continue;
    }
    files[path] = std::regex_replace(
        std::regex_replace(ReadFile(folder.LogDir() + path), Time, "\"$1\": \"\""), WarcHash,
        "$1$2");
  }
  return files;
}

// One village server and one program folder whose only server it is, under its own ID.
struct TSide {
  TSide(const std::string& id, const std::string& folder) : ID(id), Folder(folder) {
    Server.ServeVillage(folder);
  }

  // A fresh engine archives village 5; the failure that ended a tick, or empty.
  std::string ArchiveVillage(TEngineRig& rig) const {
    rig.Folder.WriteIni(TProgramFolder::ServerSection(ID, Server.Origin() + Folder + "index.cgi"),
                        10, TProgramFolder::TArchive::Complete);
    rig.Create();
    rig.Start(5);
    return rig.Run();
  }

  std::string ID;
  std::string Folder;
  TVillageServer Server;
};

TEST(EnginesSideBySide, TwoEnginesOnTwoThreadsMakeTheArchivesEachMakesAlone) {
  TSide sides[] = {{"HN", "/kvr/"}, {"KT", "/game/"}};
  std::map<std::string, std::string> alone[2];
  for (int i = 0; i < 2; ++i) {
    TEngineRig rig;
    ASSERT_EQ(sides[i].ArchiveVillage(rig), "");
    alone[i] = Archive(rig.Folder);
    ASSERT_FALSE(alone[i].empty());
  }

  // The rigs are made here: a program folder sets the process's environment.
  std::unique_ptr<TEngineRig> rigs[2] = {std::make_unique<TEngineRig>(),
                                         std::make_unique<TEngineRig>()};
  std::string failures[2];
  {
    std::jthread threads[2];
    for (int i = 0; i < 2; ++i)
      threads[i] = std::jthread([&, i] { failures[i] = sides[i].ArchiveVillage(*rigs[i]); });
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sides[i].ID);
    EXPECT_EQ(failures[i], "");
    EXPECT_EQ(Archive(rigs[i]->Folder), alone[i]);
  }
  EXPECT_NE(alone[0], alone[1]);
}

}  // namespace
