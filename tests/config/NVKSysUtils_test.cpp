#include "config/NVKSysUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "TempFolder.h"
#include "TestFiles.h"
#include "config/NVKResourceString.h"

namespace {

struct TIntCase {
  const char* Text;
  bool Ok;
  int Value;
};

TEST(StrToInt, ConvertsOrFailsByTheTable) {
  const TIntCase cases[] = {
      {"0", true, 0},
      {"12", true, 12},
      {"   42", true, 42},
      {"\t7", true, 7},
      {"+5", true, 5},
      {"-5", true, -5},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$1f", true, 31},
      {"x1F", true, 31},
      {"X10", true, 16},
      {"0x20", true, 32},
      {"0X20", true, 32},
      {"-$10", true, -16},
      {" -0x7fffffff", true, 2147483647 * -1},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, -2147483647 - 1},
      {"$100000000", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"12abc", false, 0},
      {"abc", false, 0},
      {"$1g", false, 0},
      {"1.5", false, 0},
      {"+-1", false, 0},
  };
  for (const TIntCase& c : cases) {
    SCOPED_TRACE(c.Text);
    int value = 0;
    EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(value, c.Value);
      EXPECT_EQ(StrToInt(c.Text), c.Value);
    }
    EXPECT_EQ(StrToIntDef(c.Text, -77), c.Ok ? c.Value : -77);
  }
}

TEST(StrToInt, EmbeddedNulAndTrailingBytesFail) {
  EXPECT_THROW(StrToInt(std::string("1\0", 2)), EConvertError);
}

TEST(StrToInt, ErrorMessageNamesTheText) {
  try {
    StrToInt("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(
        e.Message,
        "'abc' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
    EXPECT_STREQ(e.what(), e.Message.c_str());
  }
}

TEST(FormatS, PutsArgumentsInPlaceOfPlaceholders) {
  EXPECT_EQ(FormatS("%s done", "x"), "x done");
  EXPECT_EQ(FormatS("a%sb%sc", "1"), "a1b%sc");
  EXPECT_EQ(FormatS("no place", "x"), "no place");
  EXPECT_EQ(FormatS("%s", "%s%d"), "%s%d");  // the argument is not read as a format
  EXPECT_EQ(FormatS("f \"%s\" r %s", "p", "why"), "f \"p\" r why");
  EXPECT_EQ(FormatS("100% %s", "x"), "100% x");
}

TEST(TextHelpers, UpperCaseTrimAndSplitLines) {
  EXPECT_EQ(UpperCase("abz-AZ09\x82\xA0"), "ABZ-AZ09\x82\xA0");
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");

  using L = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), L{});
  EXPECT_EQ(SplitLines("a"), L{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (L{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), L{"a"});
  EXPECT_EQ(SplitLines("a\n\nb\n"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\r\n"), L{""});
  EXPECT_EQ(SplitLines("a\n\r"), (L{"a", ""}));
}

TEST(FileSystem, PathsAreCP932InsideAndUTF8OnDisk) {
  TTempFolder dir;
  const std::string cp932Name = "\x8F\x49\x97\xB9";  // 終了
  WriteFile(dir / "終了", "x");
  EXPECT_TRUE(FileExists(dir.Dir() + cp932Name));
  EXPECT_EQ(ReadFileBytes(dir.Dir() + cp932Name), "x");
  EXPECT_FALSE(FileExists(dir.Dir()));
  EXPECT_TRUE(DirectoryExists(dir.Dir()));
  EXPECT_FALSE(ReadFileBytes(dir / "missing").has_value());
  EXPECT_TRUE(DeleteFile(dir.Dir() + cp932Name));
  EXPECT_FALSE(DeleteFile(dir.Dir() + cp932Name));
}

TEST(FileSystem, ForceDirectoriesMakesEveryMissingFolder) {
  TTempFolder dir;
  ForceDirectories(dir / "a/b/c/");
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  ForceDirectories(dir / "a/b");  // existing: nothing to do

  WriteFile(dir / "file", "");
  try {
    ForceDirectories(dir / "file/sub");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find(dir / "file/sub"), std::string::npos) << e.Message;
  }
}

TEST(FileSystem, RenameNoReplaceNeverReplaces) {
  TTempFolder dir;
  WriteFile(dir / "a", "A");
  WriteFile(dir / "b", "B");
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFile(dir / "a"), "A");
  EXPECT_EQ(ReadFile(dir / "b"), "B");
  EXPECT_TRUE(RenameNoReplace(dir / "a", dir / "c"));
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_EQ(ReadFile(dir / "c"), "A");
  EXPECT_FALSE(RenameNoReplace(dir / "missing", dir / "d"));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A program run from the build tree keeps its files beside the executable.
TEST(ProgramFolders, BuildTreeRunKeepsEverythingBesideTheExecutable) {
  const TProgramFolders folders = GetProgramFolders();
  ASSERT_FALSE(folders.Settings.empty());
  EXPECT_EQ(folders.Settings.back(), '/');
  EXPECT_TRUE(FileExists(folders.Settings + "NVKSysUtils_test"));
  EXPECT_EQ(folders.Data, folders.Settings);
}

// Sets an environment variable for one scope (nullptr unsets it) and puts it back after.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : FName(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) FOld = old;
    FHad = old != nullptr;
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~TScopedEnv() { FHad ? setenv(FName, FOld.c_str(), 1) : unsetenv(FName); }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

struct TFolderCase {
  const char* Name;
  const char* ExeDir;        // relative to the test folder
  const char* InstalledBin;  // relative to the test folder
  bool IniBeside;
  const char* XdgConfig;  // relative to the test folder, "/rel" for a relative value, or null
  const char* XdgData;
  const char* XdgState;
  const char* Settings;  // expected, relative to the test folder
  const char* Data;
  const char* State;
};

TEST(ProgramFolders, InstalledRunUsesTheUsersFoldersUnlessAnIniStandsBeside) {
  const TFolderCase cases[] = {
      {"unpacked", "unpacked/bin/", "usr/bin", false, nullptr, nullptr, nullptr, "unpacked/bin/",
       "unpacked/bin/", "unpacked/bin/"},
      {"installed, defaults", "usr/bin/", "usr/bin", false, nullptr, nullptr, nullptr,
       "home/.config/naveko/", "home/.local/share/naveko/", "home/.local/state/naveko/"},
      {"installed, XDG set", "usr/bin/", "usr/bin", false, "cfg", "data", "state", "cfg/naveko/",
       "data/naveko/", "state/naveko/"},
      {"installed, relative XDG ignored", "usr/bin/", "usr/bin", false, "/rel", "/rel", "/rel",
       "home/.config/naveko/", "home/.local/share/naveko/", "home/.local/state/naveko/"},
      {"installed through a link", "usr/bin/", "bin-link", false, nullptr, nullptr, nullptr,
       "home/.config/naveko/", "home/.local/share/naveko/", "home/.local/state/naveko/"},
      {"portable ini beside the installed one", "usr/bin/", "usr/bin", true, "cfg", "data", "state",
       "usr/bin/", "usr/bin/", "usr/bin/"},
  };
  for (const TFolderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder dir;
    ForceDirectories(dir / "usr/bin");
    ForceDirectories(dir / "unpacked/bin");
    ForceDirectories(dir / "home");
    ASSERT_EQ(symlink((dir / "usr/bin").c_str(), (dir / "bin-link").c_str()), 0);
    if (c.IniBeside) WriteFile(dir / c.ExeDir + "naveko.ini", "");
    auto xdg = [&](const char* value) {
      return value == nullptr               ? std::optional<std::string>()
             : std::string(value) == "/rel" ? std::optional<std::string>("relative/path")
                                            : std::optional<std::string>(dir / value);
    };
    const std::optional<std::string> config = xdg(c.XdgConfig), data = xdg(c.XdgData),
                                     state = xdg(c.XdgState);
    TScopedEnv home("HOME", (dir / "home").c_str());
    TScopedEnv configEnv("XDG_CONFIG_HOME", config ? config->c_str() : nullptr);
    TScopedEnv dataEnv("XDG_DATA_HOME", data ? data->c_str() : nullptr);
    TScopedEnv stateEnv("XDG_STATE_HOME", state ? state->c_str() : nullptr);

    const TProgramFolders folders = ProgramFoldersFor(dir / c.ExeDir, dir / c.InstalledBin);
    EXPECT_EQ(folders.Settings, dir / c.Settings);
    EXPECT_EQ(folders.Data, dir / c.Data);
    EXPECT_EQ(folders.State, dir / c.State);
    // The user's folders are there for the first save, and for the user alone.
    for (const std::string& made : {folders.Settings, folders.Data}) {
      EXPECT_TRUE(DirectoryExists(made)) << made;
      if (made != dir / c.ExeDir) {
        EXPECT_EQ(ModeOf(made), 0700u) << made;
      }
    }
  }
}

TEST(AtomicFile, FinalNameChangesOnlyAtCommit) {
  TTempFolder dir;
  const std::string target = dir / "page.html";
  WriteFile(target, "old");
  chmod(target.c_str(), 0640);
  {
    TAtomicFile file(target);
    file.Write("new ");
    fputs("bytes", file.Stream());
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(FileExists(target + AtomicTempSuffix));
    file.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new bytes");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_FALSE(FileExists(target + AtomicTempSuffix));
}

TEST(AtomicFile, UncommittedFileLeavesNothing) {
  TTempFolder dir;
  {
    TAtomicFile file(dir / "new.bin");
    file.Write("partial");
  }
  EXPECT_FALSE(FileExists(dir / "new.bin"));
  EXPECT_FALSE(FileExists(dir / ("new.bin" + AtomicTempSuffix)));
}

TEST(AtomicFile, NewFileGetsTheUsualMode) {
  TTempFolder dir;
  const mode_t old = umask(022);
  {
    TAtomicFile file(dir / "f");
    file.Commit();
  }
  umask(old);
  EXPECT_EQ(ModeOf(dir / "f"), 0644u);
}

TEST(AtomicFile, FailuresRaiseTheSystemsMessages) {
  TTempFolder dir;
  const std::string missing = dir / "no/such/file";
  try {
    TAtomicFile file(missing);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message.rfind(FormatS(SFCreateError, missing, ""), 0), 0u) << e.Message;
    EXPECT_GT(e.Message.size(), FormatS(SFCreateError, missing, "").size());
  }

  // A folder stands at the final name: the rename fails, nothing is left.
  ForceDirectories(dir / "taken");
  TAtomicFile file(dir / "taken");
  file.Write("x");
  EXPECT_THROW(file.Commit(), Exception);
  EXPECT_FALSE(FileExists(dir / ("taken" + AtomicTempSuffix)));
  EXPECT_TRUE(DirectoryExists(dir / "taken"));
}

}  // namespace
