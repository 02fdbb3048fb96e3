// naveko-cli server in-process: a table of commands, each with its exit status, what it
// says and naveko.ini after it; the lock that add, set and remove take.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "TempFolder.h"
#include "TestFiles.h"
#include "cli/CliCommand.h"
#include "cli/CliServer.h"
#include "config/NVKConst.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKTextCodec.h"

namespace {

// Gives one server's section byte for byte as the commands are expected to write it, since the
// tests compare whole files: key order, quotes and line ends all count. The name goes in as UTF-8
// and comes out as CP932, the encoding of naveko.ini. A call with 1 and "t=%d" at the end gives
// FilterLayout=1 and QueryTurn="t=%d".
std::string Section(const std::string& id, const std::string& name, const std::string& url,
                    int filterLayout = 0, const std::string& turn = "turn=%d") {
  return "[Server_" + id + "]\r\nServerName=\"" + UTF8ToCP932(name) + "\"\r\nURL=\"" + url +
         "\"\r\nFilterLayout=" + std::to_string(filterLayout) +
         "\r\nQueryVid=\"vid=%d\"\r\nQueryTurn=\"" + turn +
         "\"\r\nQueryPageNo=\"move=page&pageno=%d\"\r\nQueryRow=\"row=%d\"\r\n";
}

// gtest builds a new fixture for each test, so each starts from a naveko.ini that holds HN alone.
// Commands within one test work on the same file, one after the other.
class CliServerTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", Folder.Path().c_str(), 1);
    WriteFile(Ini(), Grobal() + Section("HN", "ほの開発室", "http://127.0.0.1:18461/kvr/"));
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  std::string Ini() const { return Folder / "naveko.ini"; }
  // A method, not a constant, because LogPath holds the path of this test's folder. Expected files
  // begin with this text, which also shows that a command on a server leaves the section alone.
  std::string Grobal() const {
    return "[Grobal]\r\nVersion=1\r\nLogPath=\"" + Folder.Dir() +
           "log/\"\r\nDownloadInterval=10\r\nProxyEnabled=0\r\nProxyAddress=\"\"\r\n"
           "ProxyPort=0\r\nProxyUserName=\"\"\r\nProxyPassword=\"\"\r\n";
  }
  // The arguments begin with the subcommand, without the word "server". Both streams are emptied
  // first, so Out and Err hold what the last command wrote and nothing older.
  int Run(const std::vector<std::string>& args) {
    Out.str("");
    Err.str("");
    return RunServerCommand(args, TProgramFolders(Folder.Dir()), Out, Err);
  }

  TTempFolder Folder;
  std::ostringstream Out, Err;
};

}  // namespace

// The cases are steps on one file: each finds what the one before it left. A case that is added,
// moved or dropped changes the File expected of those after it.
TEST_F(CliServerTest, CommandsAndTheFileAfterEach) {
  const std::string hn = Section("HN", "ほの開発室", "http://127.0.0.1:18461/kvr/");
  const std::string kt = Section("KT", "霧笛 試験", "https://kt.test/cgi", 1, "t=%d");
  const std::string renamed = Section("KT", "新しい名前", "https://kt.test/cgi", 1, "t=%d");
  const std::string refused = "naveko-cli: ";
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    // Compared over its own length only: "URL には" matches a longer message, and an empty text
    // matches whatever was said.
    std::string Said;  // the start of the error output, or the whole output of show
    std::string File;  // naveko.ini after it, without [Grobal]
  };
  // The add of KT names no QueryVid, QueryPageNo or QueryRow, so the values in Section are the
  // defaults expected for them. The case of an ID matters to set, which finds no kt beside KT,
  // while add refuses hn because HN is there. The two removals stand last: the first leaves KT
  // alone in the file, which makes the second a refusal.
  const TCase cases[] = {
      {{"add", "KT", "--name", "霧笛 試験", "--url", "https://kt.test/cgi", "--filter-layout", "1",
        "--query-turn", "t=%d"},
       CliExitOK,
       "",
       hn + kt},
      {{"set", "KT", "ServerName", "新しい名前"}, CliExitOK, "", hn + renamed},
      {{"set", "kt", "URL", "http://x.test/"},
       CliExitUsage,
       refused + "ID が kt のサーバはありません。",
       hn + renamed},
      {{"set", "KT", "URL", "ftp://x.test/"},
       CliExitUsage,
       refused +
           "URL には http:// か https:// で始まり、ホスト名を含むアドレスを入力してください。",
       hn + renamed},
      {{"set", "KT", "QueryRow", "row=%s"},
       CliExitUsage,
       refused + "書式 't=%d&move=page&pageno=%d&row=%s' が無効か、または引数と互換性がありません",
       hn + renamed},
      {{"set", "KT", "ServerName", "Ελληνικά"},
       CliExitUsage,
       refused + "ServerName に Shift_JIS (CP932) で書けない文字があります。",
       hn + renamed},
      {{"set", "KT", "FilterLayout", "3"},
       CliExitUsage,
       refused + "FilterLayout は 0、1、2 のいずれかです。",
       hn + renamed},
      {{"set", "KT", "Colour", "red"},
       CliExitUsage,
       refused + "Colour はサーバの設定項目ではありません。",
       hn + renamed},
      {{"add", "hn", "--name", "x", "--url", "http://x.test/"},
       CliExitUsage,
       refused + "ID が HN のサーバはすでにあります。",
       hn + renamed},
      {{"add", "a,b", "--name", "x", "--url", "http://x.test/"},
       CliExitUsage,
       refused + "サーバの ID に「/」「\\」「,」「]」、前後の空白、制御文字は使えません。",
       hn + renamed},
      {{"add", "X", "--name", "x"}, CliExitUsage, refused + "URL には", hn + renamed},
      {{"add", "X", "--colour", "red"},
       CliExitUsage,
       refused + "unknown option of server add: --colour",
       hn + renamed},
      {{"frob", "KT"}, CliExitUsage, refused + "unknown subcommand of server: frob", hn + renamed},
      {{"show", "KT"},
       CliExitOK,
       "ID=KT\nServerName=新しい名前\nURL=https://kt.test/cgi\nFilterLayout=1\n"
       "QueryVid=vid=%d\nQueryTurn=t=%d\nQueryPageNo=move=page&pageno=%d\nQueryRow=row=%d\n",
       hn + renamed},
      {{"remove", "HN"}, CliExitOK, "", renamed},
      {{"remove", "KT"}, CliExitUsage, refused + "最後のサーバは削除できません。", renamed},
  };
  for (const TCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.Args) line += arg + " ";
    EXPECT_EQ(Run(c.Args), c.Status) << line << Err.str();
    // The expected status picks the stream: a success is judged by its output, a refusal by its
    // error text.
    const std::string said = c.Status == CliExitOK ? Out.str() : Err.str();
    EXPECT_EQ(said.substr(0, c.Said.size()), c.Said) << line;
    // Compared after refusals too, so a command that fails must leave the file as it was.
    EXPECT_EQ(ReadFile(Ini()), Grobal() + c.File) << line;
  }
}

TEST_F(CliServerTest, WritingCommandsWaitForNoRunningCopy) {
  const std::string before = ReadFile(Ini());
  // Takes the lock in this same process and keeps it to the end of the test. Were another copy
  // holding it already, the refusals below would prove nothing about this one, hence the ASSERT.
  TNVKSingleInstance running(MutexName);
  ASSERT_FALSE(running.AnotherRunning());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "KT", "--name", "k", "--url", "http://k.test/"},
        {"set", "HN", "URL", "http://k.test/"},
        {"remove", "HN"}}) {
    // HN is the only server here, and removing the last one is a usage error. The status expected
    // is the lock's, so the lock has to be looked at first.
    EXPECT_EQ(Run(args), CliExitAlreadyRunning) << args[0];
    EXPECT_EQ(Err.str(), "naveko-cli: " + CP932ToUTF8(AppTitle) + " は複数起動できません。\n");
  }
  EXPECT_EQ(ReadFile(Ini()), before);
  // The lock is still held: show only reads, and must work beside a running copy.
  EXPECT_EQ(Run({"show", "HN"}), CliExitOK);
  EXPECT_EQ(Out.str().substr(0, 8), "ID=HN\nSe");
}

// An editor's UTF-8 is read as CP932, and said once on the error output; CP932 is not.
TEST_F(CliServerTest, ASettingsFileWrittenInUTF8IsSaid) {
  const std::string hint =
      Ini() + " は UTF-8 で書かれているようです。CP932 (Shift_JIS) として読み込みました。\n";
  // The name is written without UTF8ToCP932, so its UTF-8 bytes reach the file as they are.
  WriteFile(Ini(), Grobal() + "[Server_KT]\r\nServerName=\"霧笛譚\"\r\nURL=\"http://k.test/\"\r\n");
  EXPECT_EQ(Run({"show", "KT"}), CliExitOK);
  EXPECT_EQ(Err.str(), hint);
  // The garbled name is computed with the program's own codec: the UTF-8 bytes, taken for CP932
  // and turned into UTF-8 once more.
  EXPECT_NE(Out.str().find("ServerName=" + CP932ToUTF8("霧笛譚")), std::string::npos);
  // The same text in CP932: the name now reads correctly, and the hint must be gone.
  WriteFile(Ini(), UTF8ToCP932(ReadFile(Ini())));
  EXPECT_EQ(Run({"show", "KT"}), CliExitOK);
  EXPECT_EQ(Err.str(), "");
  EXPECT_NE(Out.str().find("ServerName=霧笛譚"), std::string::npos);
}

// Options before "server" belong to the program, so -q is not in ServerArgs. What follows the word
// is handed on in its order, --name and --url included, for the server command to judge. The word
// alone, with no subcommand, is a usage error.
TEST_F(CliServerTest, TheCommandLineKeepsTheServerCommandsOwnOptions) {
  const TCliCommand command =
      ParseCliCommand({"-q", "server", "add", "KT", "--name", "n", "--url", "http://k.test/"});
  EXPECT_EQ(command.Kind, TCliCommandKind::Server);
  EXPECT_EQ(command.ServerArgs,
            (std::vector<std::string>{"add", "KT", "--name", "n", "--url", "http://k.test/"}));
  EXPECT_THROW(ParseCliCommand({"server"}), ECliUsage);
}
