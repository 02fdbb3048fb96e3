// The journal as a file: read back as written, texts UTF-8 cannot carry included; what is
// no journal of this format is not trusted; its files checked against the disk.
#include "archive/VillageJournal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "TestFiles.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

// Writes the file with the folders above it.
void Put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, bytes);
}

// A journal with a page, a style sheet and a missing file, where the page step also fills its
// lists. Texts are held in CP932; the second byte of 表 there is 0x5C, the code of a backslash, so
// the name also covers code that looks for separators bytewise.
TVillageJournal Sample() {
  TVillageJournal journal;
  journal.ServerID = "HN";
  journal.VillageURL = "http://127.0.0.1:18461/kvr/?vid=1";
  journal.LastDay = 3;
  TJournalStep page =
      JournalStep(TJournalKind::Page, {journal.VillageURL + "&turn=0", "kvr/1/0_1.html", 1234});
  page.Found = {{"http://127.0.0.1:18461/kvr/img/" + UTF8ToCP932("表.png"),
                 "kvr/img/" + UTF8ToCP932("表.png"), 5}};
  page.Queued = {{2, "http://127.0.0.1:18461/kvr/img/a.png"}};
  page.LastPage = 4;
  // A byte that is no CP932 character, and a lead byte at the end.
  page.References = {{"a", "./0_2.html", std::string("?vid=1&x=\x80\xff") + "\x83"}};
  journal.Steps = {
      page,
      JournalStep(TJournalKind::StyleSheet,
                  {"http://127.0.0.1:18461/kvr/s.css", "kvr/1/naveko-journal.sheets/kvr/s.css", 0}),
      JournalStep(TJournalKind::Missing, {"http://127.0.0.1:18461/kvr/gone.png", "", 0})};
  return journal;
}

TEST(VillageJournal, ReadsBackWhatItWrote) {
  const TVillageJournal journal = Sample();
  const std::string json = JournalToJSON(journal);
  EXPECT_EQ(JournalFromJSON(json), journal);
  EXPECT_NE(json.find("表.png"), std::string::npos) << json;  // readable where it can be
  // The query with the stray bytes has no UTF-8 form, so it is stored as hex and comes back byte
  // for byte.
  EXPECT_NE(json.find("{\"hex\":"), std::string::npos) << json;

  TTempFolder folder;
  WriteVillageJournal(folder.Dir(), journal);
  EXPECT_EQ(ReadVillageJournal(folder.Dir()), journal);
  // Exactly one file may remain, so the write must leave no temporary file behind.
  EXPECT_EQ(ListFiles(folder.Path()), std::vector<std::string>{VillageJournalName});
  // Removal has to take three things: the journal, a leftover temporary file and the folder of
  // held style sheets.
  Put(folder / (VillageJournalName + AtomicTempSuffix), "left by a kill");
  Put(JournalSheetFolder(folder.Dir()) + "kvr/s.css", "held");
  RemoveVillageJournal(folder.Dir());
  EXPECT_EQ(ListFiles(folder.Path()), std::vector<std::string>{});
  EXPECT_EQ(ReadVillageJournal(folder.Dir()), std::nullopt);
}

TEST(VillageJournal, WhatIsNoJournalIsNotTrusted) {
  const std::string json = JournalToJSON(Sample());
  // Replaces the first match. The searched text must occur in the JSON, since replace() throws
  // out_of_range when find() returns npos.
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string text = json;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Apart from the first two texts, each one is still well-formed JSON with a single change, so
  // the refusal must come from checking the format, paths, kinds, keys and types.
  for (const std::string& text :
       {std::string("not json"), json.substr(0, json.size() / 2),
        changed("\"format\":1", "\"format\":2"),
        changed("\"kvr/1/0_1.html\"", "\"kvr/../../etc/passwd\""),
        changed("\"kvr/1/0_1.html\"", "\"/etc/passwd\""), changed("\"page\"", "\"pages\""),
        changed("\"last_day\":3,", ""), changed("\"size\":1234", "\"size\":\"1234\"")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(JournalFromJSON(text), std::nullopt);
  }
}

TEST(VillageJournal, ItsFilesArePresentWithTheirSizes) {
  TTempFolder server;
  const TVillageJournal journal = Sample();
  Put(server / "kvr/1/0_1.html", std::string(1234, 'x'));
  Put(server / ("kvr/img/" + CP932ToUTF8(UTF8ToCP932("表.png"))), "12345");
  Put(server / "kvr/1/naveko-journal.sheets/kvr/s.css", "");
  // The sizes written above are those of the sample: 1234, 5 and 0 bytes. The missing step has an
  // empty path and asks for no file.
  EXPECT_TRUE(JournalFilesPresent(UTF8ToCP932(server.Dir()), journal));
  // Each file is first made one byte short, 1233 for 1234 and 4 for 5, and then removed.
  for (const auto& [file, bytes] : {std::pair{"kvr/1/0_1.html", std::string(1233, 'x')},
                                    std::pair{"kvr/img/表.png", std::string("1234")}}) {
    SCOPED_TRACE(file);
    const std::string path = server / file;
    const std::string kept = ReadFile(path);
    WriteFile(path, bytes);
    EXPECT_FALSE(JournalFilesPresent(UTF8ToCP932(server.Dir()), journal));
    std::filesystem::remove(path);
    EXPECT_FALSE(JournalFilesPresent(UTF8ToCP932(server.Dir()), journal));
    // Put back, so that the next round fails because of its own file only.
    WriteFile(path, kept);
  }
  EXPECT_TRUE(JournalFilesPresent(UTF8ToCP932(server.Dir()), journal));
}

}  // namespace
