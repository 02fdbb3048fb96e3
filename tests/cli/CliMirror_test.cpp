// naveko-cli discover and mirror as processes on the driven clock, against the demo server
// serving a copy of the tests' villages with a list of two pages: village 2, still running,
// on the first, the finished village 1 on the second.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CliTestSupport.h"
#include "cli/CliCommand.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;

namespace {

const std::string kPage1 =
    "<table><tr><td><a href=\"./?vid=2#newinfo\">2 running</a></td>"
    "<td><a href=\"?vid=2&amp;cmd=vinfo\">info</a></td></tr></table>"
    "<a href=\"?cmd=oldlog&amp;pageno=2\">2</a>";
const std::string kPage2 =
    "<table><tr><td><a href=\"./?vid=1#newinfo\">1 finished</a></td></tr></table>"
    "<a href=\"?cmd=oldlog\">1</a>";

class CliMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program keeps its settings beside itself.
    fs::copy_file(NAVEKO_CLI_DRIVEN, Program.Path() / "naveko-cli-driven");
    fs::copy(TestData("cli/data"), Data.Path(), fs::copy_options::recursive);
    WriteFile(Data.Path() / "villages/oldlog-1.html", kPage1);
    WriteFile(Data.Path() / "villages/oldlog-2.html", kPage2);
  }
  // The program run to its end in its folder, against a server started for it.
  int Run(const std::vector<std::string>& args) {
    if (!Server) {
      Server =
          std::make_unique<TDemoServerProcess>(Data.Dir(), (Logs.Path() / "server.log").string());
      WriteTestIni(Program.Path(), Server->Port());
    }
    std::vector<std::string> argv = {(Program.Path() / "naveko-cli-driven").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess cli(argv, {.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
    const int status = cli.Wait();
    Out = cli.Out();
    Err = cli.Err();
    return status;
  }
  // The targets the server was asked for since the last call, once there are at least
  // `count`: the answer to the last of them may still be on its way.
  std::vector<std::string> NewRequests(size_t count) {
    std::vector<std::string> targets;
    for (int wait = 0; wait < 500; ++wait) {
      targets.clear();
      for (const std::string& line : SplitLines(ReadFile(Logs.Path() / "server.log")))
        targets.push_back(line.substr(4, line.find('\t', 4) - 4));
      if (targets.size() >= FSeen + count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> fresh(targets.begin() + static_cast<long>(FSeen), targets.end());
    FSeen = targets.size();
    return fresh;
  }
  void ExpectRequests(const std::vector<std::string>& expected) {
    EXPECT_EQ(NewRequests(expected.size()), expected);
  }
  std::vector<std::string> Saved() { return ListFiles(Program.Path() / "log"); }

  TTempFolder Program, Runtime, Logs, Data;
  std::unique_ptr<TDemoServerProcess> Server;
  std::string Out, Err;

 private:
  size_t FSeen = 0;
};

const std::vector<std::string> kLists = {"/robots.txt", "/kvr/?cmd=oldlog",
                                         "/kvr/?cmd=oldlog&pageno=2"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The second run, after village 2 has ended, asks for the lists and village 2 alone.
TEST_F(CliMirrorTest, MirrorArchivesTheFinishedVillagesAndARerunOnlyWhatIsNew) {
  EXPECT_EQ(Run({"mirror", "TEST"}), CliExitJobFailed) << Err;
  ExpectRequests(Concat(
      kLists, {"/robots.txt", "/kvr/?vid=2", "/robots.txt", "/kvr/?vid=1", "/kvr/img/mark.png",
               "/kvr/?vid=1&cmd=vinfo", "/kvr/?vid=1&turn=0&move=page&pageno=1&row=200",
               "/kvr/?vid=1&turn=0&row=200&cmd=memo", "/kvr/?vid=1&turn=0&row=200&cmd=hist"}));
  EXPECT_NE(Out.find("2 villages found, 0 of them saved whole already, 2 list pages read, "
                     "3 requests\n"),
            std::string::npos)
      << Out;
  EXPECT_NE(Out.find("Summary: 1 saved, 0 skipped as saved, 1 refused, 0 failed"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(Program.Path() / "log/TEST/kvr/1/naveko-village.json"));

  // Village 2 ends: the pages of village 1 under its number.
  for (const auto& page : fs::directory_iterator(Data.Path() / "villages/1"))
    fs::copy_file(page.path(), Data.Path() / "villages/2" / page.path().filename(),
                  fs::copy_options::overwrite_existing);
  EXPECT_EQ(Run({"mirror", "TEST"}), CliExitOK) << Err;
  ExpectRequests(Concat(
      kLists, {"/robots.txt", "/kvr/?vid=2", "/kvr/?vid=2&cmd=vinfo",
               "/kvr/?vid=2&turn=0&move=page&pageno=1&row=200",
               "/kvr/?vid=2&turn=0&row=200&cmd=memo", "/kvr/?vid=2&turn=0&row=200&cmd=hist"}));
  EXPECT_NE(Out.find("Summary: 1 saved, 1 skipped as saved, 0 refused, 0 failed"),
            std::string::npos)
      << Out;
  EXPECT_EQ(Err, "");
}

TEST_F(CliMirrorTest, DiscoverWritesTheBatchLinesInTheListsOrder) {
  const std::string file = (Logs.Path() / "villages.txt").string();
  EXPECT_EQ(Run({"discover", "TEST", file}), CliExitOK) << Err;
  EXPECT_EQ(ReadFile(file), "TEST,2\r\nTEST,1\r\n");
  EXPECT_EQ(Err,
            "2 villages found, 0 of them saved whole already, 2 list pages read, 3 requests\n");
  ExpectRequests(kLists);
  // Without a file the lines are the output, and the log goes with the errors.
  EXPECT_EQ(Run({"discover", "TEST"}), CliExitOK) << Err;
  EXPECT_EQ(Out, "TEST,2\r\nTEST,1\r\n");
  EXPECT_TRUE(Err.ends_with("2 list pages read, 3 requests\n")) << Err;
  EXPECT_EQ(Saved(), std::vector<std::string>{});
}

struct TListFailure {
  const char* Name;
  std::string File, Bytes;  // written into the data; an empty File removes the first page
  std::string Error;        // the end of the error line, UTF-8; "{base}" is the server
  std::vector<std::string> Requests;
};

// Each stops at the request that shows it: exit 1, no batch file, nothing in the log folder.
TEST_F(CliMirrorTest, AListThatCannotBeReadIsAClearErrorAndWritesNothing) {
  const TListFailure cases[] = {
      {"not found",
       "",
       "",
       "TEST: HTTP/1.1 404 Not Found: {base}/kvr/?cmd=oldlog\n",
       {"/robots.txt", "/kvr/?cmd=oldlog"}},
      {"no village",
       "villages/oldlog-1.html",
       "<a href=\"?cmd=rule\">rules</a>",
       "TEST: " + CP932ToUTF8(SNoVillageInList) + ": {base}/kvr/?cmd=oldlog\n",
       {"/robots.txt", "/kvr/?cmd=oldlog"}},
      {"robots.txt",
       "files/robots.txt",
       "User-agent: *\nDisallow: /kvr/?cmd=\n",
       "TEST: " + CP932ToUTF8(SRobotsDenied) + ": {base}/kvr/?cmd=oldlog\n",
       {"/robots.txt"}},
  };
  for (const TListFailure& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::copy(TestData("cli/data"), Data.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(Data.Path() / "villages/oldlog-1.html", kPage1);
    if (c.File.empty())
      fs::remove(Data.Path() / "villages/oldlog-1.html");
    else
      WriteFile(Data.Path() / c.File, c.Bytes);
    const std::string file = (Logs.Path() / "villages.txt").string();
    for (const auto& args : {std::vector<std::string>{"discover", "TEST", file},
                             std::vector<std::string>{"mirror", "TEST"}}) {
      EXPECT_EQ(Run(args), CliExitJobFailed) << args[0];
      std::string error = c.Error;
      error.replace(error.find("{base}"), 6, "http://127.0.0.1:" + std::to_string(Server->Port()));
      EXPECT_TRUE(Err.ends_with(error)) << Err;
      ExpectRequests(c.Requests);
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(Saved(), std::vector<std::string>{});
    }
  }
}

}  // namespace
