#include "config/NVKIniProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"
#include "TestFiles.h"

namespace {

const char* const ReadFixture =
    "; comment=not a key\r\n"
    "[Grobal]\r\n"
    "  Plain =  value with blanks  \r\n"
    "Dq=\"a \"\"b\"\" c\"\r\n"
    "Kept=\" blanks kept \"\r\n"
    "Sq='single \"\" quotes'\r\n"
    "Empty=\r\n"
    "Blank =   \r\n"
    "Unbalanced=\"abc\r\n"
    "OneQuote=\"\r\n"
    "Mixed=\"abc'\r\n"
    "Hex=0x20\r\n"
    "Two=2\r\n"
    "Word=yes\r\n"
    "Plain=second key of that name\r\n"
    "[ grobal ]\n"
    "Lower=only the first section of a name counts\n"
    "[Other]\r"
    "  KEY  =  other\r"
    "[\x83\x41]\r\n"  // ア: its second byte is the letter A
    "k=dbcs\r\n";

TEST(IniProfile, ReadsTextValuesByTheProfileRules) {
  TTempFolder dir;
  WriteFile(dir / "a.ini", ReadFixture);
  const TNVKIniProfile ini(dir / "a.ini");
  const struct {
    const char* Section;
    const char* Key;
    const char* Expected;
  } cases[] = {
      {"Grobal", "Plain", "value with blanks"},
      {"GROBAL", "plain", "value with blanks"},
      {"Grobal", "Dq", "a \"b\" c"},
      {"Grobal", "Kept", " blanks kept "},
      {"Grobal", "Sq", "single \"\" quotes"},
      {"Grobal", "Empty", ""},
      {"Grobal", "Blank", ""},
      {"Grobal", "Missing", "<default>"},
      {"Grobal", "Unbalanced", "\"abc"},
      {"Grobal", "OneQuote", "\""},
      {"Grobal", "Mixed", "\"abc'"},
      {"Grobal", "; comment", "<default>"},
      {"Grobal", "Lower", "<default>"},
      {"Other", "key", "other"},
      {"Nowhere", "Plain", "<default>"},
      {"\x83\x41", "K", "dbcs"},
      {"\x83\x61", "K", "<default>"},  // ャ is not ア in other case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Expected);
  }
}

TEST(IniProfile, ReadsIntegersAndBooleansWithDefaults) {
  TTempFolder dir;
  WriteFile(dir / "a.ini", ReadFixture);
  const TNVKIniProfile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadInteger("Grobal", "Hex", 5), 32);
  EXPECT_EQ(ini.ReadInteger("Grobal", "Word", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Grobal", "Empty", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Grobal", "Missing", -3), -3);
  EXPECT_TRUE(ini.ReadBool("Grobal", "Two", false));
  EXPECT_FALSE(ini.ReadBool("Grobal", "Word", false));
  EXPECT_TRUE(ini.ReadBool("Grobal", "Missing", true));
}

TEST(IniProfile, ReadsAtMost2047BytesOfAValue) {
  TTempFolder dir;
  const std::string longText(3000, 'v');
  WriteFile(dir / "a.ini", "[S]\nplain=" + longText + "\nquoted=\"" + longText + "\"\n");
  const TNVKIniProfile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadString("S", "plain", ""), std::string(2047, 'v'));
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), std::string(2047, 'v'));
}

TEST(IniProfile, MissingFileReadsAsEmpty) {
  TTempFolder dir;
  const TNVKIniProfile ini(dir / "none.ini");
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ReadFile(dir / "none.ini").empty());
}

TEST(IniProfile, ListsSectionsInFileOrderAsFarAsTheBufferHolds) {
  TTempFolder dir;
  WriteFile(dir / "a.ini", "k=before any section\n[B]\n[a]\n x=1\n[B]\n[ C d ]\n");
  using L = std::vector<std::string>;
  EXPECT_EQ(TNVKIniProfile(dir / "a.ini").ReadSections(), (L{"B", "a", "B", "C d"}));

  // 15 names of 1023 bytes and a last one: each name takes one byte more, and
  // the list one more at its end, in 16384 bytes.
  for (size_t lastLength : {1022u, 1023u}) {
    std::string bytes;
    for (char c = 'a'; c < 'a' + 15; ++c) bytes += "[" + std::string(1023, c) + "]\n";
    bytes += "[" + std::string(lastLength, 'z') + "]\n";
    WriteFile(dir / "b.ini", bytes);
    const L names = TNVKIniProfile(dir / "b.ini").ReadSections();
    EXPECT_EQ(names.size(), lastLength == 1022 ? 16u : 15u) << lastLength;
  }
}

TEST(IniProfile, WritesInPlaceAndKeepsEveryOtherLine) {
  TTempFolder dir;
  const std::string path = dir / "a.ini";
  WriteFile(path,
            "; my settings\r\n"
            "[Grobal]\r\n"
            "  Version = 0\r\n"
            "Extra=keep  me\r\n"
            "\r\n"
            "[Server_X]\r\n"
            "ServerName=x");
  chmod(path.c_str(), 0600);
  TNVKIniProfile ini(path);
  EXPECT_TRUE(ini.WriteInteger("grobal", "VERSION", 1));
  EXPECT_TRUE(ini.WriteString("Grobal", "New", "\"n\""));
  EXPECT_TRUE(ini.WriteBool("Server_X", "Flag", true));
  EXPECT_TRUE(ini.WriteString("Added", "K", "v"));
  EXPECT_EQ(ReadFile(path),
            "; my settings\r\n"
            "[Grobal]\r\n"
            "Version=1\r\n"
            "Extra=keep  me\r\n"
            "New=\"n\"\r\n"
            "\r\n"
            "[Server_X]\r\n"
            "ServerName=x\r\n"
            "Flag=1\r\n"
            "[Added]\r\n"
            "K=v\r\n");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ini.ReadString("Grobal", "New", ""), "n");
  EXPECT_EQ(TNVKIniProfile(path).ReadString("Added", "k", ""), "v");
}

TEST(IniProfile, NewLinesFollowTheFilesLineEnds) {
  TTempFolder dir;
  WriteFile(dir / "lf.ini", "[A]\nk=1");
  TNVKIniProfile lf(dir / "lf.ini");
  EXPECT_TRUE(lf.WriteString("A", "j", "2"));
  EXPECT_EQ(ReadFile(dir / "lf.ini"), "[A]\nk=1\nj=2\n");

  TNVKIniProfile created(dir / "new.ini");
  EXPECT_TRUE(created.WriteString("S", "k", "v"));
  EXPECT_TRUE(created.WriteString("S", "k", "w"));
  EXPECT_EQ(ReadFile(dir / "new.ini"), "[S]\r\nk=w\r\n");
}

TEST(IniProfile, FailedWriteChangesNothing) {
  TTempFolder dir;
  TNVKIniProfile lost(dir / "no/such/folder/a.ini");
  EXPECT_FALSE(lost.WriteString("S", "k", "v"));
  EXPECT_EQ(lost.ReadString("S", "k", "d"), "d");

  WriteFile(dir / "a.ini", "[S]\r\nk=old\r\n");
  TNVKIniProfile ini(dir / "a.ini");
  // A line break would make a line that reads back as something else.
  EXPECT_FALSE(ini.WriteString("S", "k", "x\r\nk2=injected"));
  EXPECT_FALSE(ini.WriteString("S\n", "k", "x"));
  EXPECT_EQ(ReadFile(dir / "a.ini"), "[S]\r\nk=old\r\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");
}

}  // namespace
