/*
 * Checks how TNVKIniFile loads naveko.ini, what Save writes back byte for byte, and how the proxy
 * password is protected. Most tests write a file through Loaded, change the object in memory, save
 * it, and then look at the raw bytes or load a second object from them. Looking at both matters:
 * the bytes show that foreign lines survive, the second object shows that values read back. The
 * key for the password is found through XDG_CONFIG_HOME, which belongs to the whole process, so
 * the fixture points it into the test's own folder and some tests move it to play a missing key.
 */
#include "config/NVKIniFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "TempFolder.h"
#include "TestFiles.h"
#include "config/NVKSecret.h"
#include "config/NVKSysUtils.h"

namespace {

// Given as bytes so that the comparison does not depend on the encoding of this source; the tests
// expect the same bytes in memory and between the quotes in the file.
const std::string DefaultNameCP932 =
    "\x82\xD9\x82\xCC\x8A\x4A\x94\xAD\x8E\xBA\x83\x65\x83\x58\x83\x67\x83\x54\x81\x5B\x83\x6F";

// Every test gets its own folder for the settings and its own key folder.
class IniFile : public ::testing::Test {
 protected:
  // Without this, tests that protect a password would read or create the key of the user who runs
  // them.
  void SetUp() override { setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  std::string IniPath() const { return Dir / "naveko.ini"; }
  // Replaces whatever file is there, so a test that wants to see the result of a Save must use
  // LoadedAsIs instead.
  TNVKIniFile Loaded(const std::string& bytes) const {
    WriteFile(IniPath(), bytes);
    return LoadedAsIs();
  }
  // Reads the file in its present state, or none at all. The folder passed to Load is the one the
  // default log path is built from.
  TNVKIniFile LoadedAsIs() const {
    TNVKIniFile ini(IniPath());
    ini.Load(Dir.Dir());
    return ini;
  }

  TTempFolder Dir;
};

// The complete file expected from a Save with nothing set. appDir must end with "/", as "log/" is
// put straight after it. CompleteArchive, SkipSavedVillages, WARC and QueryVillageList are absent
// on purpose: at their defaults they are not written into a new file.
std::string DefaultFileBytes(const std::string& appDir) {
  return "[Grobal]\r\n"
         "Version=1\r\n"
         "LogPath=\"" +
         appDir +
         "log/\"\r\n"
         "DownloadInterval=10\r\n"
         "ProxyEnabled=0\r\n"
         "ProxyAddress=\"\"\r\n"
         "ProxyPort=0\r\n"
         "ProxyUserName=\"\"\r\n"
         "ProxyPassword=\"\"\r\n"
         "[Server_HN]\r\n"
         "ServerName=\"" +
         DefaultNameCP932 +
         "\"\r\n"
         "URL=\"http://127.0.0.1:18461/kvr/\"\r\n"
         "FilterLayout=0\r\n"
         "QueryVid=\"vid=%d\"\r\n"
         "QueryTurn=\"turn=%d\"\r\n"
         "QueryPageNo=\"move=page&pageno=%d\"\r\n"
         "QueryRow=\"row=%d\"\r\n";
}

TEST_F(IniFile, WithoutAFileLoadGivesTheDefaultsAndSaveWritesThemAll) {
  TNVKIniFile ini = LoadedAsIs();
  EXPECT_EQ(ini.FileName, IniPath());
  EXPECT_EQ(ini.Version(), 1);
  EXPECT_EQ(ini.LogPath(), Dir / "log/");
  EXPECT_EQ(ini.DownloadInterval(), 10);
  EXPECT_FALSE(ini.ProxyEnabled);
  EXPECT_EQ(ini.ProxyAddress, "");
  EXPECT_EQ(ini.ProxyPort, 0);
  EXPECT_EQ(ini.ProxyUserName, "");
  EXPECT_EQ(ini.ProxyPassword, "");
  ASSERT_EQ(ini.Servers.size(), 1u);
  const TKVRServer& hn = ini.Servers[0];
  EXPECT_EQ(hn.ID, "HN");
  EXPECT_EQ(hn.ServerName, DefaultNameCP932);
  EXPECT_EQ(hn.URL, "http://127.0.0.1:18461/kvr/");
  EXPECT_EQ(hn.FilterLayout, 0);
  // Joined so that one comparison covers the four query patterns.
  EXPECT_EQ(hn.QueryVid + hn.QueryTurn + hn.QueryPageNo + hn.QueryRow,
            "vid=%dturn=%dmove=page&pageno=%drow=%d");
  // This default lives in memory only; the bytes compared below do not hold it.
  EXPECT_EQ(hn.QueryVillageList, "cmd=oldlog");
  // Loading alone must not create the file.
  EXPECT_FALSE(FileExists(IniPath()));

  EXPECT_TRUE(ini.Save());
  EXPECT_EQ(ReadFile(IniPath()), DefaultFileBytes(Dir.Dir()));
  // Neither the temporary file of the write nor a backup may be left; the version was already 1,
  // so there was nothing to back up.
  EXPECT_FALSE(FileExists(IniPath() + AtomicTempSuffix));
  EXPECT_FALSE(FileExists(Dir / "naveko.bak"));
}

TEST_F(IniFile, ReadsGlobalValuesByTheirRules) {
  using Get = std::function<std::string(const TNVKIniFile&)>;
  // Each getter turns its field into text, so that numbers, switches and paths fit in one table.
  const Get interval = [](const TNVKIniFile& f) { return std::to_string(f.DownloadInterval()); };
  const Get enabled = [](const TNVKIniFile& f) { return std::string(f.ProxyEnabled ? "1" : "0"); };
  const Get logPath = [](const TNVKIniFile& f) { return f.LogPath(); };
  const Get version = [](const TNVKIniFile& f) { return std::to_string(f.Version()); };
  const Get port = [](const TNVKIniFile& f) { return std::to_string(f.ProxyPort); };
  const Get complete = [](const TNVKIniFile& f) {
    return std::string(f.CompleteArchive ? "1" : "0");
  };
  const Get skip = [](const TNVKIniFile& f) {
    return std::string(f.SkipSavedVillages ? "1" : "0");
  };
  const Get warc = [](const TNVKIniFile& f) { return std::string(f.Warc ? "1" : "0"); };
  // Each row is one line of [Grobal] and the value expected from it. Intervals below 10 or
  // unreadable give 10; "0x20" and "$3C" are hexadecimal, 32 and 60. An unreadable switch falls
  // back to its default, so "off" leaves CompleteArchive on while "yes" leaves ProxyEnabled off.
  // Blanks inside quotes stay, those outside go. Rows whose key starts with "No" show the default,
  // as the real key is then missing.
  const struct {
    const char* Line;
    Get Field;
    std::string Expected;
  } cases[] = {
      {"DownloadInterval=5", interval, "10"},
      {"DownloadInterval=-5", interval, "10"},
      {"DownloadInterval=abc", interval, "10"},
      {"DownloadInterval=0x20", interval, "32"},
      {"DownloadInterval= $3C ", interval, "60"},
      {"DownloadInterval=600", interval, "600"},
      {"DownloadInterval=\"15\"", interval, "15"},
      {"ProxyEnabled=2", enabled, "1"},
      {"ProxyEnabled=yes", enabled, "0"},
      {"ProxyEnabled=0", enabled, "0"},
      {"LogPath=/data/logs", logPath, "/data/logs/"},
      {"LogPath=\"/data/logs/\"", logPath, "/data/logs/"},
      {"LogPath=", logPath, "/"},
      {"logpath = ' /spaced ' ", logPath, " /spaced /"},
      {"NoLogPath=1", logPath, Dir / "log/"},
      {"Version=0", version, "0"},
      {"Version=3", version, "3"},
      {"NoVersion=3", version, "1"},
      {"ProxyPort=8080", port, "8080"},
      {"ProxyPort=99999999999", port, "0"},
      {"NoCompleteArchive=0", complete, "1"},
      {"CompleteArchive=0", complete, "0"},
      {"CompleteArchive=1", complete, "1"},
      {"CompleteArchive=off", complete, "1"},
      {"NoSkipSavedVillages=1", skip, "0"},
      {"SkipSavedVillages=1", skip, "1"},
      {"SkipSavedVillages=0", skip, "0"},
      {"SkipSavedVillages=yes", skip, "0"},
      {"NoWARC=0", warc, "1"},
      {"WARC=0", warc, "0"},
      {"WARC=1", warc, "1"},
  };
  for (const auto& c : cases) {
    // Names the failing row, since all rows share the one expectation below.
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(c.Field(Loaded("[Grobal]\r\n" + std::string(c.Line) + "\r\n")), c.Expected);
  }
}

// Each section tries one rule: a prefix in lower case, a missing URL, an empty name, a foreign
// section, an empty ID and quoted values. Two tests share it, one for what is loaded and one for
// what a Save leaves alone, so a changed line touches both.
const char* const ServerFixture =
    "; servers\r\n"
    "[Grobal]\r\n"
    "Version=1\r\n"
    "[Server_A]\r\n"
    "ServerName=Alpha\r\n"
    "URL=http://a.test/kvr/\r\n"
    "[server_b]\r\n"
    "ServerName=lower\r\n"
    "URL=http://b.test/\r\n"
    "[Server_NoURL]\r\n"
    "ServerName=no url\r\n"
    "[Server_Empty]\r\n"
    "ServerName=\"\"\r\n"
    "URL=http://e.test/\r\n"
    "[Other]\r\n"
    "ServerName=x\r\n"
    "URL=y\r\n"
    "[Server_]\r\n"
    "servername = Unnamed \r\n"
    "url=http://u.test/\r\n"
    "[Server_Q]\r\n"
    "ServerName=\"Q \"\"quoted\"\" \"\r\n"
    "URL='http://q.test/cgi?x=1'\r\n"
    "FilterLayout=0x2\r\n"
    "QueryVid=v=%d\r\n"
    "QueryTurn=t=%d\r\n"
    "QueryPageNo=p=%d\r\n"
    "QueryRow=r=%d\r\n";

TEST_F(IniFile, ServerSectionsNeedThePrefixANameAndAURL) {
  const TNVKIniFile ini = Loaded(ServerFixture);
  // A, the one with the empty ID, and Q. The prefix "Server_" is matched with its case, so
  // [server_b] is passed over, while key names are not: "servername" and "url" count.
  ASSERT_EQ(ini.Servers.size(), 3u);
  EXPECT_EQ(ini.Servers[0].ID, "A");
  EXPECT_EQ(ini.Servers[0].ServerName, "Alpha");
  // A has no query keys and so gets the default patterns.
  EXPECT_EQ(ini.Servers[0].QueryPageNo, "move=page&pageno=%d");
  // The ID is what follows the prefix; for [Server_] that is nothing, and the section is still a
  // server.
  EXPECT_EQ(ini.Servers[1].ID, "");
  EXPECT_EQ(ini.Servers[1].ServerName, "Unnamed");
  const TKVRServer& q = ini.Servers[2];
  EXPECT_EQ(q.ID, "Q");
  // Inside double quotes a doubled quote stands for one, and the blank before the closing quote
  // belongs to the value.
  EXPECT_EQ(q.ServerName, "Q \"quoted\" ");
  EXPECT_EQ(q.URL, "http://q.test/cgi?x=1");
  EXPECT_EQ(q.FilterLayout, 2);
  EXPECT_EQ(q.QueryVid + q.QueryTurn + q.QueryPageNo + q.QueryRow, "v=%dt=%dp=%dr=%d");
}

TEST_F(IniFile, SaveIntoAnExistingFileKeepsEveryOtherLine) {
  TNVKIniFile ini = Loaded(ServerFixture);
  // ASSERT, because the checks below mean nothing if the file was not written.
  ASSERT_TRUE(ini.Save());
  const std::string saved = ReadFile(IniPath());
  // The sections that were passed over stand as they were.
  for (const char* kept :
       {"; servers\r\n[Grobal]\r\nVersion=1\r\nLogPath=",
        "[server_b]\r\nServerName=lower\r\nURL=http://b.test/\r\n"
        "[Server_NoURL]\r\nServerName=no url\r\n"
        "[Server_Empty]\r\nServerName=\"\"\r\nURL=http://e.test/\r\n"
        "[Other]\r\nServerName=x\r\nURL=y\r\n[Server_]\r\n"
        "servername=\"Unnamed\"\r\nurl=\"http://u.test/\"\r\nFilterLayout=0\r\n"}) {
    // The last piece shows how a server's own section changes: the file's spelling "servername"
    // and "url" stays, the values gain quotes, and missing keys such as FilterLayout follow the
    // existing ones.
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
  }
  // The default server is for files without a usable one; here three were found.
  EXPECT_EQ(saved.find("[Server_HN]"), std::string::npos);
  // Values are written in their normal form: 0x2 becomes 2, and the single-quoted URL gets double
  // quotes.
  EXPECT_NE(saved.find("ServerName=\"Q \"\"quoted\"\" \"\r\nURL=\"http://q.test/cgi?x=1\"\r\n"
                       "FilterLayout=2\r\n"),
            std::string::npos);

  // Saving the same values again changes no byte.
  TNVKIniFile again = LoadedAsIs();
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(ReadFile(IniPath()), saved);
}

// The server list edited in memory: a server taken out loses its section, the others
// stand in the list's order, and every line of the file that is no server's stays.
TEST_F(IniFile, SaveFollowsTheServerListsRemovalsAndOrder) {
  // The file ends without a line break after C's URL. C moves forward in this test, so the Save
  // must add the break or the next section would run into that line.
  TNVKIniFile ini = Loaded(
      "[Grobal]\r\nVersion=1\r\n"
      "[Server_A]\r\nServerName=\"Alpha\"\r\nURL=\"http://a.test/\"\r\n\r\n"
      "[Other]\r\nKey=kept\r\n"
      "[Server_B]\r\nServerName=\"Beta\"\r\nURL=\"http://b.test/\"\r\nOwnKey=kept\r\n"
      "[Server_NoURL]\r\nServerName=\"passed over\"\r\n"
      "[Server_C]\r\nServerName=\"Gamma\"\r\nURL=\"http://c.test/\"");
  ASSERT_EQ(ini.Servers.size(), 3u);
  ini.Servers.erase(ini.Servers.begin());     // A
  std::swap(ini.Servers[0], ini.Servers[1]);  // C before B
  // The fields are name, ID, URL, layout, then the four patterns; the name comes before the ID.
  // The list is now C, B, D.
  ini.Servers.push_back({"Delta", "D", "http://d.test/", 1, "vid=%d", "t=%d", "p=%d", "r=%d"});
  ASSERT_TRUE(ini.Save());

  // C and B had none of these keys, so a Save adds them at the end of both sections.
  const std::string server =
      "FilterLayout=0\r\nQueryVid=\"vid=%d\"\r\nQueryTurn=\"turn=%d\"\r\n"
      "QueryPageNo=\"move=page&pageno=%d\"\r\nQueryRow=\"row=%d\"\r\n";
  // From the first section after [Grobal], which Save fills with its keys.
  const std::string expected =
      "[Other]\r\nKey=kept\r\n"
      "[Server_C]\r\nServerName=\"Gamma\"\r\nURL=\"http://c.test/\"\r\n" +
      server +
      "[Server_NoURL]\r\nServerName=\"passed over\"\r\n"
      "[Server_B]\r\nServerName=\"Beta\"\r\nURL=\"http://b.test/\"\r\nOwnKey=kept\r\n" +
      server +
      "[Server_D]\r\nServerName=\"Delta\"\r\nURL=\"http://d.test/\"\r\nFilterLayout=1\r\n"
      "QueryVid=\"vid=%d\"\r\nQueryTurn=\"t=%d\"\r\nQueryPageNo=\"p=%d\"\r\nQueryRow=\"r=%d\"\r\n";
  const std::string saved = ReadFile(IniPath());
  // The comparison starts here because [Grobal] also gains keys. The servers trade places within
  // the slots they had: C goes where B stood and B where C stood, with [Server_NoURL] still
  // between them. D has no slot and goes to the end.
  const size_t other = saved.find("[Other]");
  // substr would throw if the section were missing.
  ASSERT_NE(other, std::string::npos);
  EXPECT_EQ(saved.substr(other), expected);
  EXPECT_EQ(saved.find("[Server_A]"), std::string::npos);

  TNVKIniFile again = LoadedAsIs();
  std::vector<std::string> ids;
  for (const TKVRServer& s : again.Servers) ids.push_back(s.ID);
  // The order in the file is the order of the list after the next load.
  EXPECT_EQ(ids, (std::vector<std::string>{"C", "B", "D"}));
  // Nothing changed since: the next save changes no byte.
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(ReadFile(IniPath()), saved);
}

TEST_F(IniFile, WhenNoServerIsUsableTheDefaultServerIsAddedAndSaved) {
  // X has no URL and the other prefix is in lower case, so neither section counts as a server.
  const std::string bytes =
      "[Server_X]\r\nServerName=only a name\r\n[server_y]\r\nServerName=a\r\nURL=b\r\n";
  TNVKIniFile ini = Loaded(bytes);
  ASSERT_EQ(ini.Servers.size(), 1u);
  EXPECT_EQ(ini.Servers[0].ID, "HN");
  ASSERT_TRUE(ini.Save());
  const std::string saved = ReadFile(IniPath());
  // rfind from position 0 tests for a prefix: the unusable sections stay untouched at the start,
  // and the new ones come after them.
  EXPECT_EQ(saved.rfind(bytes, 0), 0u);
  EXPECT_NE(saved.find("[Grobal]\r\nVersion=1\r\n"), std::string::npos);
  EXPECT_NE(saved.find("[Server_HN]\r\nServerName=\"" + DefaultNameCP932 + "\""),
            std::string::npos);
}

// Whoever sets them, the log folder ends with the delimiter and the interval keeps its
// floor, in memory and in the file.
TEST_F(IniFile, SettersKeepTheDelimiterAndTheFloor) {
  TNVKIniFile ini = LoadedAsIs();
  struct {
    std::string LogPath, Kept;
    int Interval, KeptInterval;
  } cases[] = {
      {"/data/logs", "/data/logs/", 5, 10},
      {"/data/logs/", "/data/logs/", -1, 10},
      {"", "/", 11, 11},
  };
  // One object goes through all rows, so each Save also has to replace the values of the row
  // before. An empty path becomes "/", 5 and -1 are raised to 10, and 11 stays.
  for (const auto& c : cases) {
    ini.SetLogPath(c.LogPath);
    ini.SetDownloadInterval(c.Interval);
    EXPECT_EQ(ini.LogPath(), c.Kept) << c.LogPath;
    EXPECT_EQ(ini.DownloadInterval(), c.KeptInterval) << c.Interval;
    ASSERT_TRUE(ini.Save());
    const std::string saved = ReadFile(IniPath());
    // The two keys stand next to each other in the file, so one search checks both.
    EXPECT_NE(saved.find("LogPath=\"" + c.Kept +
                         "\"\r\nDownloadInterval=" + std::to_string(c.KeptInterval) + "\r\n"),
              std::string::npos)
        << saved;
  }
}

TEST_F(IniFile, TextValuesReadBackExactlyAfterASave) {
  TNVKIniFile ini = LoadedAsIs();
  // The values here are ones that careless quoting would spoil: blanks at the ends, doubled
  // quotes, single quotes around a word, and a name that is a lone quote.
  ini.SetLogPath(Dir / " with \"quotes\" and blanks /");
  ini.ProxyAddress = "  proxy.test  ";
  ini.ProxyUserName = "'single' \"\"";
  ini.ProxyPort = -1;
  ini.ProxyEnabled = true;
  // The largest signed 32-bit number: the interval has a floor, but this value must come back
  // uncut.
  ini.SetDownloadInterval(0x7fffffff);
  ini.Servers[0].ServerName = "\"";
  ini.Servers[0].FilterLayout = -2;
  ASSERT_TRUE(ini.Save());

  const TNVKIniFile back = LoadedAsIs();
  EXPECT_EQ(back.LogPath(), ini.LogPath());
  EXPECT_EQ(back.ProxyAddress, ini.ProxyAddress);
  EXPECT_EQ(back.ProxyUserName, ini.ProxyUserName);
  // Negative ports and layouts are kept as they are, without a floor like the interval's.
  EXPECT_EQ(back.ProxyPort, -1);
  EXPECT_TRUE(back.ProxyEnabled);
  EXPECT_EQ(back.DownloadInterval(), 0x7fffffff);
  EXPECT_EQ(back.Servers[0].ServerName, "\"");
  EXPECT_EQ(back.Servers[0].FilterLayout, -2);
}

// With version 0 the old file is not merged: it moves whole to naveko.bak, so Stale=1 is missing
// from the new file, which equals the default one.
TEST_F(IniFile, VersionZeroMovesTheOldFileToTheBackupOnce) {
  const std::string old = "[Grobal]\r\nVersion=0\r\nStale=1\r\n";
  TNVKIniFile ini = Loaded(old);
  EXPECT_EQ(ini.Version(), 0);
  ASSERT_TRUE(ini.Save());
  // The version is 1 in memory as well, which is why the second Save below makes no new backup.
  EXPECT_EQ(ini.Version(), 1);
  EXPECT_EQ(ReadFile(Dir / "naveko.bak"), old);
  EXPECT_EQ(ReadFile(IniPath()), DefaultFileBytes(Dir.Dir()));

  ini.ProxyPort = 3128;
  ASSERT_TRUE(ini.Save());
  // Had the second Save made a backup too, this would hold the new default file instead of the old
  // one.
  EXPECT_EQ(ReadFile(Dir / "naveko.bak"), old);
  EXPECT_NE(ReadFile(IniPath()).find("ProxyPort=3128\r\n"), std::string::npos);
}

TEST_F(IniFile, AnExistingBackupIsKeptAndTheKeysGoIntoTheFile) {
  // The name for the backup is taken, and what stands there must not be lost.
  WriteFile(Dir / "naveko.bak", "older backup");
  const std::string old = "[Grobal]\r\nVersion=-1\r\nStale=1\r\n";
  TNVKIniFile ini = Loaded(old);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ini.Version(), 1);
  EXPECT_EQ(ReadFile(Dir / "naveko.bak"), "older backup");
  const std::string saved = ReadFile(IniPath());
  // As the file was not moved, its lines remain: Version changes from -1 to 1 in its place, Stale
  // stays, and missing keys are added from LogPath on.
  EXPECT_EQ(saved.rfind("[Grobal]\r\nVersion=1\r\nStale=1\r\nLogPath=", 0), 0u) << saved;
}

// A missing version counts as 1, not 0, so the file is filled in where it is.
TEST_F(IniFile, AMissingVersionMakesNoBackup) {
  TNVKIniFile ini = Loaded("[Grobal]\r\nStale=1\r\n");
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(FileExists(Dir / "naveko.bak"));
  EXPECT_NE(ReadFile(IniPath()).find("Stale=1\r\n"), std::string::npos);
}

TEST_F(IniFile, AFailingWriteEndsTheSaveWithFalse) {
  // The settings file's folder does not exist.
  TNVKIniFile lost(Dir / "missing/naveko.ini");
  lost.Load(Dir.Dir());
  EXPECT_FALSE(lost.Save());
  // Save must not create the missing folder to make the write succeed.
  EXPECT_FALSE(DirectoryExists(Dir / "missing"));

  // A folder stands where the file should be.
  ForceDirectories(IniPath());
  // Load has to get past a folder in the file's place too; the Save after it is what reports the
  // failure.
  TNVKIniFile blocked(IniPath());
  blocked.Load(Dir.Dir());
  EXPECT_FALSE(blocked.Save());
  EXPECT_TRUE(DirectoryExists(IniPath()));
}

// The default file stays as it always was; a key appears once its option leaves its
// default, and stays.
TEST_F(IniFile, OptionalKeysAreWrittenOnceOffTheirDefaultOrInTheFile) {
  // The member pointer lets one loop test two options with opposite defaults.
  const struct {
    const char* Key;
    bool TNVKIniFile::*Option;
    bool Default;
  } keys[] = {{"SkipSavedVillages", &TNVKIniFile::SkipSavedVillages, false},
              {"WARC", &TNVKIniFile::Warc, true}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.Key);
    // Each option has to start without a file, or the key written for the one before would still
    // be there.
    std::filesystem::remove(IniPath());
    TNVKIniFile ini = LoadedAsIs();
    EXPECT_EQ(ini.*key.Option, key.Default);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFile(IniPath()).find(key.Key), std::string::npos);
    ini.*key.Option = !key.Default;
    ASSERT_TRUE(ini.Save());
    // The value that is not the default: SkipSavedVillages=1, but WARC=0.
    const std::string line = std::string(key.Key) + "=" + (key.Default ? "0" : "1") + "\r\n";
    // The new key goes to the end of [Grobal], after ProxyPassword and before the first server.
    EXPECT_NE(ReadFile(IniPath()).find("ProxyPassword=\"\"\r\n" + line + "[Server_HN]"),
              std::string::npos);
    EXPECT_EQ(LoadedAsIs().*key.Option, !key.Default);
    ini.*key.Option = key.Default;
    ASSERT_TRUE(ini.Save());
    // Back at its default, the key is rewritten rather than removed.
    EXPECT_NE(
        ReadFile(IniPath()).find(std::string(key.Key) + "=" + (key.Default ? "1" : "0") + "\r\n"),
        std::string::npos);
    EXPECT_EQ(LoadedAsIs().*key.Option, key.Default);
  }
}

// A server's list query is read with its default and written once it differs from it, or
// once the section holds the key, so that a change back to the default sticks.
TEST_F(IniFile, QueryVillageListIsWrittenOnceItDiffersOrIsInTheFile) {
  TNVKIniFile ini = Loaded(
      "[Server_A]\r\nServerName=\"a\"\r\nURL=\"http://a/\"\r\n"
      "[Server_B]\r\nServerName=\"b\"\r\nURL=\"http://b/"
      "\"\r\nQueryVillageList=\"cmd=log&x=1\"\r\n");
  ASSERT_EQ(ini.Servers.size(), 2u);
  EXPECT_EQ(ini.Servers[0].QueryVillageList, "cmd=oldlog");
  EXPECT_EQ(ini.Servers[1].QueryVillageList, "cmd=log&x=1");
  ASSERT_TRUE(ini.Save());
  // A is at the default, so its section ends with QueryRow and B's header follows directly.
  EXPECT_NE(ReadFile(IniPath()).find("QueryRow=\"row=%d\"\r\n[Server_B]"), std::string::npos);

  // Now the two change roles: A leaves the default and B returns to it.
  ini.Servers[0].QueryVillageList = "cmd=oldlog&all=1";
  ini.Servers[1].QueryVillageList = "cmd=oldlog";
  ASSERT_TRUE(ini.Save());
  const TNVKIniFile again = LoadedAsIs();
  EXPECT_EQ(again.Servers[0].QueryVillageList, "cmd=oldlog&all=1");
  EXPECT_EQ(again.Servers[1].QueryVillageList, "cmd=oldlog");
  // This can only be B's line: in A's value "&all=1" follows where the closing quote stands here.
  EXPECT_NE(ReadFile(IniPath()).find("QueryVillageList=\"cmd=oldlog\"\r\n"), std::string::npos);
}

// The mask drops the file type and keeps the permission bits. stat follows links, so for a link
// this is the mode of its target.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Runs f in a child process as a user who is not root, dropping from root to "nobody" when
// the test runs as root, with that user owning the given paths; the child's exit status.
int AsAnUnprivilegedUser(const std::vector<std::string>& owned, const std::function<int()>& f) {
  const uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  if (root) {
    // lchown changes a link itself, not the file it points to; that file has to be listed as well.
    for (const std::string& path : owned)
      if (lchown(path.c_str(), nobody, nobody) != 0) return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups. Status 100 stands apart from the 0 and 1 that the test's function returns.
    if (root && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(100);
    // _exit keeps the child from returning into the test, where the copied fixture would delete
    // the folder the parent still uses.
    _exit(f());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user owns the folders, so putting a new file over the read-only one would succeed. Save has
// to respect the mode of the file itself, both for a plain file and through a link.
TEST_F(IniFile, AFileTheUserMayNotWriteIsNotReplaced) {
  const std::string before = "[Grobal]\r\nProxyPort=1\r\n";
  ForceDirectories(Dir / "real");
  WriteFile(Dir / "real/naveko.ini", before);
  chmod((Dir / "real/naveko.ini").c_str(), 0444);
  WriteFile(IniPath(), before);
  chmod(IniPath().c_str(), 0444);
  ASSERT_EQ(symlink("real/naveko.ini", (Dir / "link.ini").c_str()), 0);
  chmod(Dir.Dir().c_str(), 0755);
  chmod((Dir / "real").c_str(), 0755);
  for (const std::string& path : {IniPath(), Dir / "link.ini"}) {
    SCOPED_TRACE(path);
    const int status = AsAnUnprivilegedUser(
        {Dir.Dir(), Dir / "real", Dir / "real/naveko.ini", IniPath(), Dir / "link.ini"}, [&] {
          TNVKIniFile ini(path);
          ini.Load(Dir.Dir());
          ini.ProxyPort = 2;
          return ini.Save() ? 1 : 0;
        });
    // 0 means that Save returned false. A Save that went through gives 1, and a failed change of
    // user gives 100 or -1, so those fail here too.
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(ReadFile(IniPath()), before);
  EXPECT_EQ(ReadFile(Dir / "real/naveko.ini"), before);
  EXPECT_EQ(ModeOf(IniPath()), 0444u);
  EXPECT_FALSE(FileExists(IniPath() + AtomicTempSuffix));
  // Through a link, the temporary file would stand beside the target, so both places are checked.
  EXPECT_FALSE(FileExists(Dir / "real/naveko.ini" + AtomicTempSuffix));
}

TEST_F(IniFile, SaveWritesThroughASymbolicLinkAndKeepsIt) {
  ForceDirectories(Dir / "real");
  WriteFile(Dir / "real/naveko.ini", "[Grobal]\r\nStale=1\r\n");
  ASSERT_EQ(symlink("real/naveko.ini", IniPath().c_str()), 0);
  TNVKIniFile ini = LoadedAsIs();
  ini.ProxyPort = 3128;
  ASSERT_TRUE(ini.Save());
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and miss that a plain file had replaced
  // it.
  ASSERT_EQ(lstat(IniPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  const std::string saved = ReadFile(Dir / "real/naveko.ini");
  // The file had no Version, so the key is added after the lines already there.
  EXPECT_EQ(saved.rfind("[Grobal]\r\nStale=1\r\nVersion=1\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("ProxyPort=3128\r\n"), std::string::npos);
  EXPECT_FALSE(FileExists(Dir / "real/naveko.ini" + AtomicTempSuffix));
  EXPECT_FALSE(FileExists(IniPath() + AtomicTempSuffix));
}

// Save is not all or nothing: keys are written in order until one fails. Here the line break in
// the first server's URL stops it after that server's name.
TEST_F(IniFile, KeysBeforeTheFailingWriteStayAndNoneFollow) {
  TNVKIniFile ini = LoadedAsIs();
  ini.Servers.push_back(ini.Servers[0]);
  ini.Servers[0].URL = "http://x.test/\nbroken";  // a value no line can hold
  ini.Servers[1].ID = "Later";
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ini.Version(), 1);
  const std::string saved = ReadFile(IniPath());
  // The global keys and the name before the failing URL are in the file.
  EXPECT_NE(saved.find("ProxyPassword=\"\"\r\n[Server_HN]\r\nServerName=\""), std::string::npos);
  EXPECT_EQ(saved.find("URL="), std::string::npos);
  // The second server is valid, but it comes after the failure and must not be written.
  EXPECT_EQ(saved.find("Server_Later"), std::string::npos);
  EXPECT_EQ(ini.Servers[0].URL, "http://x.test/\nbroken");
}

TEST_F(IniFile, ThePasswordIsStoredProtectedAndReadBack) {
  TNVKIniFile ini = LoadedAsIs();
  ini.ProxyPassword = "s3cret \"pw\"";
  ASSERT_TRUE(ini.Save());
  const std::string saved = ReadFile(IniPath());
  // The password must not stand in the file as plain text; the prefix checked next marks a
  // protected value.
  EXPECT_EQ(saved.find("s3cret"), std::string::npos);
  EXPECT_NE(saved.find("ProxyPassword=\"NVKSB1:"), std::string::npos);
  EXPECT_EQ(LoadedAsIs().ProxyPassword, "s3cret \"pw\"");

  // The first protected password creates the folder and the key, both closed to group and others.
  EXPECT_EQ(ModeOf(Dir / "config/naveko"), 0700u);
  EXPECT_EQ(ModeOf(Dir / "config/naveko/secret.key"), 0600u);
  EXPECT_EQ(SecretKeyPath(), Dir / "config/naveko/secret.key");
}

TEST_F(IniFile, APlainPasswordIsUsedAndProtectedByTheNextSave) {
  TNVKIniFile ini = Loaded("[Grobal]\r\nProxyPassword=\"plain pw\"\r\n");
  // A value without the prefix is taken as the password itself, so one typed into the file by hand
  // works.
  EXPECT_EQ(ini.ProxyPassword, "plain pw");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadFile(IniPath()).find("plain pw"), std::string::npos);
  EXPECT_EQ(LoadedAsIs().ProxyPassword, "plain pw");
}

TEST_F(IniFile, AnEmptyPasswordNeedsNoKey) {
  ASSERT_TRUE(LoadedAsIs().Save());
  // An empty password is written as an empty value, without creating a key for it.
  EXPECT_FALSE(FileExists(Dir / "config/naveko/secret.key"));
}

TEST_F(IniFile, AProtectedValueThatCannotBeOpenedReadsAsEmpty) {
  const std::string sealed = ProtectPassword("pw").value();
  std::string damaged = sealed;
  // Makes sure that the character really changes: "A" becomes "B", anything else becomes "A".
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  for (const std::string& value :
       {damaged, std::string("NVKSB1:"), std::string("NVKSB1:not base64!"), sealed.substr(0, 20)}) {
    SCOPED_TRACE(value);
    // Damaged, cut off, or with nothing usable after the prefix, the value gives an empty password
    // and not its raw text.
    EXPECT_EQ(Loaded("[Grobal]\r\nProxyPassword=\"" + value + "\"\r\n").ProxyPassword, "");
  }

  // Another user's key: a key folder that holds a different key, or none.
  setenv("XDG_CONFIG_HOME", (Dir / "other").c_str(), 1);
  EXPECT_EQ(Loaded("[Grobal]\r\nProxyPassword=\"" + sealed + "\"\r\n").ProxyPassword, "");
  // Reading must not create a key; only protecting a password does.
  EXPECT_FALSE(FileExists(Dir / "other/naveko/secret.key"));
  // Puts a different key into the other folder, so the next load fails because of a wrong key
  // rather than a missing one.
  ProtectPassword("x");
  EXPECT_EQ(LoadedAsIs().ProxyPassword, "");
}

TEST_F(IniFile, APasswordThatCannotBeOpenedIsKeptUntilANewOneIsTyped) {
  const std::string sealed = ProtectPassword("pw").value();
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  // Another XDG_CONFIG_HOME, or a restored backup: the key is not there.
  setenv("XDG_CONFIG_HOME", (Dir / "other").c_str(), 1);
  // The intact value only lacks its key, the damaged one could not be opened with it either; Save
  // must keep both.
  for (const std::string& value : {sealed, damaged}) {
    SCOPED_TRACE(value);
    const std::string line = "ProxyPassword=\"" + value + "\"\r\n";
    TNVKIniFile ini = Loaded("[Grobal]\r\n" + line);
    // In memory it looks like no password at all, yet the Save below may not write that emptiness
    // over the stored value.
    EXPECT_EQ(ini.ProxyPassword, "");
    ini.ProxyPort = 8080;
    ASSERT_TRUE(ini.Save());
    // A second round of load and Save, as the value has to survive any number of them and not just
    // the first.
    ASSERT_TRUE(LoadedAsIs().Save());
    const std::string saved = ReadFile(IniPath());
    EXPECT_NE(saved.find(line), std::string::npos) << saved;
    EXPECT_NE(saved.find("ProxyPort=8080\r\n"), std::string::npos) << saved;
  }

  // With its key back, the kept password opens again.
  WriteFile(IniPath(), "[Grobal]\r\nProxyPassword=\"" + sealed + "\"\r\n");
  // Saved while the key is still missing; the next lines bring the key's folder back and open the
  // same value.
  ASSERT_TRUE(LoadedAsIs().Save());
  setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
  EXPECT_EQ(LoadedAsIs().ProxyPassword, "pw");

  // A password typed meanwhile replaces it.
  setenv("XDG_CONFIG_HOME", (Dir / "other").c_str(), 1);
  TNVKIniFile typed = LoadedAsIs();
  typed.ProxyPassword = "new";
  ASSERT_TRUE(typed.Save());
  // A new password ends the keeping: the old protected value is gone, and the new one opens with
  // the key in the other folder.
  EXPECT_EQ(ReadFile(IniPath()).find(sealed), std::string::npos);
  EXPECT_EQ(LoadedAsIs().ProxyPassword, "new");
}

TEST_F(IniFile, AKeyThatOthersCanReadIsNotUsed) {
  // The first call creates the key, whose mode the next line then loosens.
  ASSERT_TRUE(ProtectPassword("pw").has_value());
  chmod((Dir / "config/naveko/secret.key").c_str(), 0644);
  EXPECT_FALSE(ProtectPassword("pw").has_value());
  TNVKIniFile ini = LoadedAsIs();
  ini.ProxyPassword = "pw";
  // Without a usable key Save reports failure instead of storing the password as plain text.
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ReadFile(IniPath()).find("pw"), std::string::npos);
}

}  // namespace
