// The manifest as a file: its JSON read back, the files it lists compared with the disk,
// and the record a job keeps of its files.
#include "archive/VillageManifest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "SavedLibrary.h"
#include "archive/VillageRecord.h"
#include "config/NVKTextCodec.h"

namespace {

using TJson = nlohmann::json;

// Literals in this source are UTF-8, while the manifest's texts and paths are held in CP932.
std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

TVillageManifest Sample() {
  TVillageManifest m;
  m.ServerID = "HN";
  m.ServerName = SJ("ほの開発室テストサーバ");
  m.VillageURL = "http://127.0.0.1:18461/kvr/?vid=1";
  m.Folder = "kvr/1/";
  m.Vid = 1;
  m.Title = SJ("1 灯台岬の村 <&> 表示");
  m.LastDay = 3;
  m.StartedAt = "2026-12-30T18:00:00+09:00";
  m.EndedAt = "2026-12-30T18:03:20+09:00";
  m.ProgramVersion = "Version 1.01";
  m.CompleteArchive = 0;
  // The hashes are mere placeholders of the right length, 64 characters; nothing is read from disk
  // for this sample, so it serves the JSON tests only.
  m.Files = {{m.VillageURL, "kvr/1/endpage.html", 1234, std::string(64, 'a')},
             {"http://127.0.0.1:18461/kvr/img/" + SJ("表.png"), "kvr/img/" + SJ("表.png"), 5,
              std::string(64, 'b')}};
  return m;
}

// Lookup from inside gtest's templates does not reach an operator in this unnamed namespace, so
// the tests write EXPECT_TRUE(a == b) instead of EXPECT_EQ(a, b).
bool operator==(const TManifestFile& a, const TManifestFile& b) {
  return a.URL == b.URL && a.Path == b.Path && a.Size == b.Size && a.SHA256 == b.SHA256;
}

TEST(VillageManifest, JSONHoldsEveryFieldInUTF8AndReadsBackTheSame) {
  const TVillageManifest m = Sample();
  const std::string json = ManifestToJSON(m);
  const TJson root = TJson::parse(json);
  std::vector<std::string> keys;
  for (const auto& item : root.items()) keys.push_back(item.key());
  // nlohmann::json keeps object keys sorted, so this list is alphabetical whatever order they were
  // set in. Comparing the whole list catches an extra key as well as a lost one.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"complete_archive", "ended_at", "files", "folder", "format",
                                      "last_day", "program_version", "server_id", "server_name",
                                      "started_at", "title", "vid", "village_url"}));
  EXPECT_EQ(root["title"], "1 灯台岬の村 <&> 表示");
  EXPECT_EQ(root["format"], 1);
  EXPECT_EQ(root["files"][1]["path"], "kvr/img/表.png");
  EXPECT_EQ(root["files"][1].size(), 4u);

  const TVillageManifest back = ManifestFromJSON(json);
  EXPECT_EQ(back.Title, m.Title);
  EXPECT_EQ(back.ServerName, m.ServerName);
  EXPECT_EQ(back.VillageURL, m.VillageURL);
  EXPECT_EQ(back.Folder, "kvr/1/");
  EXPECT_EQ(back.Vid, 1);
  EXPECT_EQ(back.LastDay, 3);
  EXPECT_EQ(back.StartedAt, m.StartedAt);
  EXPECT_EQ(back.EndedAt, m.EndedAt);
  EXPECT_EQ(back.CompleteArchive, 0);
  // The two lines below index the list, so a wrong count has to end the test first.
  ASSERT_EQ(back.Files.size(), 2u);
  EXPECT_TRUE(back.Files[0] == m.Files[0]);
  EXPECT_TRUE(back.Files[1] == m.Files[1]);
}

TEST(VillageManifest, ManifestsThatCannotBeTrustedAreRefused) {
  const std::string good = ManifestToJSON(Sample());
  // Changes one thing in a manifest that is otherwise valid, so a refusal can only come from that
  // change.
  auto with = [&](const std::function<void(TJson&)>& change) {
    TJson root = TJson::parse(good);
    change(root);
    return root.dump();
  };
  // The numbers are chosen by what a careless conversion would make of them. 1099511627777 is 2^40
  // + 1, whose low 32 bits are 1; 1.9 cut to an integer and true are also 1, the sample's own
  // village number. 2147483648 is one more than an int holds, and 18446744073709551615 is 2^64 -
  // 1, which would turn into -1 as a long long.
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"format\": 1,"},
      {"empty", ""},
      {"a key missing", with([](TJson& j) { j.erase("vid"); })},
      {"a number as text", with([](TJson& j) { j["vid"] = "1"; })},
      {"a file without its hash", with([](TJson& j) { j["files"][0].erase("sha256"); })},
      {"a path that climbs", with([](TJson& j) { j["files"][0]["path"] = "kvr/../../x"; })},
      {"an absolute path", with([](TJson& j) { j["files"][0]["path"] = "/etc/passwd"; })},
      {"a folder that climbs", with([](TJson& j) { j["folder"] = "../kvr/1/"; })},
      {"no folder", with([](TJson& j) { j.erase("folder"); })},
      // Numbers that would be narrowed into other, plausible ones.
      {"a village number beyond an int", with([](TJson& j) { j["vid"] = 1099511627777; })},
      {"a fraction of a village", with([](TJson& j) { j["vid"] = 1.9; })},
      {"a village number as a boolean", with([](TJson& j) { j["vid"] = true; })},
      {"village 0", with([](TJson& j) { j["vid"] = 0; })},
      {"a format as a fraction", with([](TJson& j) { j["format"] = 1.5; })},
      {"a last day beyond an int", with([](TJson& j) { j["last_day"] = 2147483648LL; })},
      {"a negative last day", with([](TJson& j) { j["last_day"] = -1; })},
      {"complete_archive neither 0 nor 1", with([](TJson& j) { j["complete_archive"] = 2; })},
      {"a size beyond a long long", with([](TJson& j) { j["files"][0]["size"] = 1e30; })},
      {"a size beyond a long long, whole",
       with([](TJson& j) { j["files"][0]["size"] = 18446744073709551615ULL; })},
      {"a negative size", with([](TJson& j) { j["files"][0]["size"] = -1; })},
  };
  // The type matters: an error of the JSON library must come out as EBadManifest too, so that
  // callers have one exception to catch.
  for (const auto& [name, json] : cases) EXPECT_THROW(ManifestFromJSON(json), EBadManifest) << name;

  // The largest numbers of their fields are read as they stand.
  const TVillageManifest largest = ManifestFromJSON(with([](TJson& j) {
    // These are the limits of a 32-bit int and a 64-bit long long. One more is refused above for
    // last_day, so the ranges include their upper end.
    j["vid"] = 2147483647;
    j["last_day"] = 2147483647;
    j["files"][0]["size"] = 9223372036854775807LL;
  }));
  EXPECT_EQ(largest.Vid, 2147483647);
  EXPECT_EQ(largest.LastDay, 2147483647);
  EXPECT_EQ(largest.Files[0].Size, 9223372036854775807LL);
}

TEST(VillageManifest, SHA256OfAFile) {
  TSavedLibrary library;
  const std::string path = library.LogPath() + "abc";
  WriteTestFile(path, "abc");
  // The digest is written as 64 lower-case hex digits, and the comparison is exact.
  EXPECT_EQ(FileSHA256(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(FileSize(path), 3);
  // A file that is not there and a folder asked for its size both give nullopt rather than an
  // exception.
  EXPECT_EQ(FileSHA256(path + "-missing"), std::nullopt);
  EXPECT_EQ(FileSize(library.LogPath()), std::nullopt);
}

TEST(VillageManifest, TimesCarryTheirZoneAndReadBack) {
  const char* old = getenv("TZ");
  // Copied before the loop, because setenv may invalidate the text that getenv returned;
  // afterwards the old pointer is only tested for null.
  const std::string saved = old ? old : "";
  for (const char* zone : {"Asia/Tokyo", "America/St_Johns", "UTC"}) {
    setenv("TZ", zone, 1);
    // The C library takes over a changed TZ for certain only after tzset().
    tzset();
    // 09:44:39 UTC plus 9 hours is 18:44:39 in Tokyo; minus 3:30 it is 06:14:39 in St. John's. The
    // negative offset with a half hour shows that the sign applies to the minutes as well.
    const std::time_t t = 1'798'623'879;  // 2026-12-30 09:44:39 UTC
    const std::string text = FormatISO8601(t);
    EXPECT_EQ(ParseISO8601(text), t) << zone << " " << text;
    if (std::string(zone) == "Asia/Tokyo") {
      EXPECT_EQ(text, "2026-12-30T18:44:39+09:00");
    } else if (std::string(zone) == "America/St_Johns") {
      EXPECT_EQ(text, "2026-12-30T06:14:39-03:30");
    }
  }
  // An unset TZ differs from an empty one, so it is removed again instead of being set to "".
  // Other tests in this process would otherwise run in the last zone of the loop.
  old ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
  tzset();
  // In order: an empty text, no zone, a space in place of the T, a thirteenth month, and an offset
  // without its colon.
  for (const char* bad : {"", "2026-12-30T18:44:39", "2026-12-30 18:44:39+09:00",
                          "2026-13-30T18:44:39+09:00", "2026-12-30T18:44:39+0900"})
    EXPECT_EQ(ParseISO8601(bad), std::nullopt) << bad;
}

class SavedVillageCheck : public testing::Test {
 protected:
  // Each test starts from one complete village, number 1 on server HN, whose manifest is kept as
  // the expected state. The folder paths below are CP932 and need converting before
  // std::filesystem gets them.
  void SetUp() override { Manifest = Library.Add({}); }
  std::string Server() const { return Library.ServerFolder("HN"); }
  std::string Folder() const { return Library.VillageFolder("HN", 1); }

  TSavedLibrary Library;
  TVillageManifest Manifest;
};

TEST_F(SavedVillageCheck, AWholeVillageMatchesItsManifest) {
  EXPECT_EQ(Manifest.Files.size(), 5u);
  // Contents compares the hashes too, where Sizes looks only at presence and size.
  EXPECT_TRUE(CompareManifestFiles(Server(), Manifest, TManifestCheck::Contents).empty());
  EXPECT_TRUE(IsVillageSaved(Server(), Folder(), "HN", 1));
  const std::optional<TVillageManifest> read = ReadVillageManifest(Folder());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Files.size(), 5u);
  for (size_t i = 0; i < read->Files.size(); ++i) EXPECT_TRUE(read->Files[i] == Manifest.Files[i]);
}

TEST_F(SavedVillageCheck, EachChangedFileIsNamedWithWhatDiffers) {
  const std::string day0 = Server() + "kvr/1/0_1.html";
  std::string bytes = *ReadFileBytes(day0);
  bytes[7] ^= 1;  // the same size, one byte changed
  WriteTestFile(day0, bytes);
  WriteTestFile(Server() + "kvr/1/vinfo.html", "short");
  std::filesystem::remove(CP932ToUTF8(Server() + "kvr/img/a.png"));

  std::vector<std::string> messages;
  // The differences come in the manifest's order, not in the order of the damage above: vinfo.html
  // is listed before 0_1.html.
  for (const TManifestDifference& d :
       CompareManifestFiles(Server(), Manifest, TManifestCheck::Contents))
    messages.push_back(d.Path + ": " + CP932ToUTF8(d.Message));
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "kvr/1/vinfo.html: " + CP932ToUTF8(Server()) +
                    "kvr/1/vinfo.html の大きさが保存記録と違います。",
                "kvr/1/0_1.html: " + CP932ToUTF8(Server()) +
                    "kvr/1/0_1.html の内容が保存記録と違います。",
                "kvr/img/a.png: " + CP932ToUTF8(Server()) + "kvr/img/a.png がありません。"}));

  // Sizes alone do not see the changed byte; the first difference is enough for a skip.
  EXPECT_EQ(CompareManifestFiles(Server(), Manifest, TManifestCheck::Sizes).size(), 2u);
  // With the last argument true the comparison stops at the first difference, so it returns one of
  // the two that sizes reveal, vinfo.html and the missing a.png.
  EXPECT_EQ(CompareManifestFiles(Server(), Manifest, TManifestCheck::Sizes, true).size(), 1u);
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "HN", 1));
}

TEST_F(SavedVillageCheck, TheOfflineCheckFindsTheServerFolderFromTheManifest) {
  // Only the village folder is passed in; the listed paths start at the server folder, which has
  // to be worked out with the help of the manifest's own folder entry.
  const TManifestComparison whole = CheckVillageManifest(Folder());
  EXPECT_EQ(whole.Files, 5);
  EXPECT_TRUE(whole.Differences.empty());
  WriteTestFile(Server() + "kvr/1/endpage.html", "changed");
  const std::vector<TManifestDifference> differences = CheckVillageManifest(Folder()).Differences;
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].Path, "kvr/1/endpage.html");

  // A village folder moved elsewhere, and one without a manifest, are not checked.
  const std::string moved = Server() + "elsewhere/1/";
  // The copied manifest still says kvr/1/ but now lies in elsewhere/1/. It reads without error,
  // yet its place contradicts it, so one function throws and the other answers false.
  WriteTestFile(moved + VillageManifestName, *ReadFileBytes(Folder() + VillageManifestName));
  EXPECT_THROW(CheckVillageManifest(moved), EBadManifest);
  EXPECT_FALSE(IsVillageSaved(Server(), moved, "HN", 1));
  RemoveVillageManifest(Folder());
  try {
    CheckVillageManifest(Folder());
    // Reached only when nothing was thrown. The exception is caught by hand because its message is
    // compared as well.
    ADD_FAILURE();
  } catch (const EBadManifest& e) {
    EXPECT_EQ(
        CP932ToUTF8(e.Message),
        CP932ToUTF8(Folder()) +
            " には保存記録 naveko-village.json がありません。最後まで保存された村ではありません。");
  }
}

TEST_F(SavedVillageCheck, OnlyItsOwnReadableManifestMakesAVillageSaved) {
  // The manifest is intact here, but both the server's ID and the village number must match the
  // ones asked for.
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "HN", 2));
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "XX", 1));
  // Village 1.9 is no village 1.
  TJson fraction = TJson::parse(*ReadFileBytes(Folder() + VillageManifestName));
  // Cut to an integer, this would equal the village asked for below and wrongly pass as saved.
  fraction["vid"] = 1.9;
  WriteTestFile(Folder() + VillageManifestName, fraction.dump());
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "HN", 1));
  WriteTestFile(Folder() + VillageManifestName, "{");
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "HN", 1));
  // A broken manifest throws here and a missing one gives nullopt, while IsVillageSaved answers
  // false to both.
  EXPECT_THROW(ReadVillageManifest(Folder()), EBadManifest);
  RemoveVillageManifest(Folder());
  EXPECT_EQ(ReadVillageManifest(Folder()), std::nullopt);
  EXPECT_FALSE(IsVillageSaved(Server(), Folder(), "HN", 1));
  RemoveVillageManifest(Folder());  // none left to remove is no failure
}

TEST_F(SavedVillageCheck, ARecordRemovesTheOlderManifestOnceAndWritesTheNewOneLast) {
  TVillageRecord record;
  TVillageManifest header = Manifest;
  // Begin touches no file. The older manifest goes only with the first write, so a job that ends
  // before writing anything leaves the village counted as saved.
  record.Begin(header, Server(), Folder());
  EXPECT_TRUE(FileExists(Folder() + VillageManifestName));  // nothing written yet
  record.BeforeWrite();
  EXPECT_FALSE(FileExists(Folder() + VillageManifestName));
  WriteTestFile(Folder() + VillageManifestName, "stale");
  record.BeforeWrite();  // only the first write of the job takes it away
  EXPECT_TRUE(FileExists(Folder() + VillageManifestName));

  record.Add("http://h/kvr/?vid=1", Folder() + "endpage.html");
  record.Add("http://h/kvr/img/a.png?v=2", Server() + "kvr/img/a.png");
  record.Add("http://other/kvr/img/a.png", Server() + "kvr/img/a.png");
  // The file sizes and hashes are those on disk, and the new manifest replaces the stale text put
  // there above.
  record.Complete(SJ("新しい題"), 1, 1'800'000'000);
  const std::optional<TVillageManifest> read = ReadVillageManifest(Folder());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Title, SJ("新しい題"));
  // Three files were added but two paths: a.png came twice, and the entry keeps the URL it was
  // first added with.
  ASSERT_EQ(read->Files.size(), 2u);
  EXPECT_EQ(read->Files[1].URL, "http://h/kvr/img/a.png?v=2");
  EXPECT_EQ(read->Files[1].Size, 8);
  EXPECT_EQ(read->Files[1].SHA256, FileSHA256(Server() + "kvr/img/a.png"));
  EXPECT_EQ(read->EndedAt, FormatISO8601(1'800'000'000));

  // A file gone before the end fails the job's end and leaves no manifest.
  record.Begin(header, Server(), Folder());
  // Begin makes the same record ready to remove a manifest again. Otherwise the one written by the
  // first job would still be there at the last check.
  record.BeforeWrite();
  record.Add("http://h/x", Server() + "kvr/1/gone.html");
  EXPECT_THROW(record.Complete("t", 1, 1'800'000'000), Exception);
  EXPECT_FALSE(FileExists(Folder() + VillageManifestName));
}

}  // namespace
