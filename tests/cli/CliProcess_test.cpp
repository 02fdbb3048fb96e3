// naveko-cli as a process: the program copied alone into a folder with its settings, run
// against the demo server or a server of the test's own. These wait real intervals, so
// they are few and the village is small; everything else is driven in-process.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "CliTestSupport.h"
#include "archive/LibraryIndex.h"
#include "archive/VillageRecord.h"
#include "cli/CliCommand.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string U(const std::string& cp932) { return CP932ToUTF8(cp932); }

class CliProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(NAVEKO_CLI, Program.Path() / "naveko-cli");
    fs::copy_file(NAVEKO_CLI_DRIVEN, Program.Path() / "naveko-cli-driven");
  }

  // The program started in its folder with a runtime folder of the test's own, so that its
  // single-instance lock meets no other test's. The driven program is the same program with
  // a clock that does not wait; terminalColumns > 0 gives it a terminal.
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> args, bool driven = false,
                                       int terminalColumns = 0, std::vector<std::string> env = {}) {
    args.insert(args.begin(),
                (Program.Path() / (driven ? "naveko-cli-driven" : "naveko-cli")).string());
    env.push_back("XDG_RUNTIME_DIR=" + Runtime.Path().string());
    return std::make_unique<TChildProcess>(
        args, TChildProcess::TOptions{.Env = env, .TerminalColumns = terminalColumns});
  }
  // A lock of the programs' runtime folder, taken by the test as another copy would.
  template <class TLock>
  std::unique_ptr<TLock> LockOfTheRuntime(const std::string& name) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
    auto lock = std::make_unique<TLock>(name);
    old ? setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    return lock;
  }
  std::unique_ptr<TDemoServerProcess> StartServer() {
    auto server = std::make_unique<TDemoServerProcess>(TestData("cli/data"),
                                                       (Logs.Path() / "server.log").string());
    WriteTestIni(Program.Path(), server->Port());
    return server;
  }
  std::vector<std::string> Saved() { return ListFiles(Program.Path() / "log"); }
  std::string ServerLog() { return ReadFile(Logs.Path() / "server.log"); }
  std::string Jobs(const std::string& lines) {
    WriteFile(Logs.Path() / "jobs.txt", lines);
    return (Logs.Path() / "jobs.txt").string();
  }

  TTempFolder Program, Runtime, Logs;
};

const std::vector<std::string> kVillage1Files = {"TEST/kvr/1/0_1.html",
                                                 "TEST/kvr/1/0_memo.html",
                                                 "TEST/kvr/1/0_memohist.html",
                                                 "TEST/kvr/1/endpage.html",
                                                 "TEST/kvr/1/naveko-village.json",
                                                 "TEST/kvr/1/vinfo.html",
                                                 "TEST/kvr/img/mark.png",
                                                 "index.html"};

TEST_F(CliProcessTest, GetArchivesTheVillageIntoTheProgramFolder) {
  auto server = StartServer();
  auto cli = Start({"get", "TEST", "1"}, true);
  ASSERT_EQ(cli->Wait(), CliExitOK) << cli->Err();

  EXPECT_EQ(Saved(), kVillage1Files);
  EXPECT_EQ(ReadFile(Program.Path() / "log/TEST/kvr/img/mark.png"),
            ReadFile(TestData("cli/data") + "/files/kvr/img/mark.png"));
  // The saved end page links the saved day page.
  EXPECT_NE(ReadFile(Program.Path() / "log/TEST/kvr/1/endpage.html").find("0_1.html"),
            std::string::npos);

  const std::string out = cli->Out();
  const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
  EXPECT_TRUE(out.starts_with(base + "/robots.txt を取得します...\n" + base +
                              "/robots.txt を取得しました。\n"))
      << out;
  EXPECT_NE(
      out.find((Program.Path() / "log/TEST/kvr/1/endpage.html").string() + " に保存しました。\n"),
      std::string::npos);
  // One completion line, then the summary.
  EXPECT_NE(out.find(U(SDownloadCompleted) + "\nSummary: 1 saved, 0 skipped as saved, 0 refused, "
                                             "0 failed, 0 stopped, 0 lines passed over\n7 "
                                             "requests, "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(U(SDownloadCompleted)), out.rfind(U(SDownloadCompleted)));
  EXPECT_TRUE(out.ends_with("Villages are saved under " + Program.Dir() +
                            "log/\nIndex page: " + Program.Dir() + "log/index.html\n"))
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(cli->Err(), "");
}

// Saved, not ended, unknown ID, a line that cannot be read, saved: the batch goes on past
// every line that fails and tells each by its line number.
TEST_F(CliProcessTest, BatchGoesOnPastFailuresAndSummarizesThem) {
  auto server = StartServer();
  const std::string jobs = Jobs("TEST,1\r\nTEST,2\r\nXX,5\r\ngarbage line\r\nTEST,1\r\n");
  auto cli = Start({"batch", jobs}, true);
  EXPECT_EQ(cli->Wait(), CliExitJobFailed);
  const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
  EXPECT_EQ(cli->Err(), jobs + ":2: " + U(SNotEndedVLog) + ": " + base + "/kvr/?vid=2\n" + jobs +
                            ":3: unknown server ID: XX (configured: TEST)\n" + jobs +
                            ":4: not a line of the form ID,VID: garbage line\n");
  const std::string out = cli->Out();
  // Each line not saved is named once more at the end.
  EXPECT_NE(out.find("Summary: 2 saved, 0 skipped as saved, 1 refused, 0 failed, 0 stopped, 2 "
                     "lines passed over\n  refused " +
                     jobs + ":2 TEST 2: " + U(SNotEndedVLog) + ": " + base +
                     "/kvr/?vid=2\n  passed over " + jobs +
                     ":3: unknown server ID: XX (configured: TEST)\n  passed over " + jobs +
                     ":4: not a line of the form ID,VID: garbage line\n15 requests, "),
            std::string::npos)
      << out;
  EXPECT_EQ(Saved(), kVillage1Files);
  // The second saving of the village fetches its pages again, not its image.
  EXPECT_EQ(ServerLog().find("vid=5"), std::string::npos);
  EXPECT_NE(ServerLog().rfind("/kvr/?vid=1\t"), ServerLog().find("/kvr/?vid=1\t"));
}

TEST_F(CliProcessTest, StopOnErrorEndsTheBatchAtTheFirstLineNotSaved) {
  auto server = StartServer();
  const std::string jobs = Jobs("TEST,1\nTEST,2\nXX,5\ngarbage line\nTEST,1\n");
  auto cli = Start({"batch", "--stop-on-error", jobs}, true);
  EXPECT_EQ(cli->Wait(), CliExitJobFailed);
  EXPECT_EQ(cli->Err(), jobs + ":2: " + U(SNotEndedVLog) + ": http://127.0.0.1:" +
                            std::to_string(server->Port()) + "/kvr/?vid=2\n");
  EXPECT_NE(cli->Out().find("Summary: 1 saved, 0 skipped as saved, 1 refused, 0 failed, 0 "
                            "stopped, 0 lines passed over\n"),
            std::string::npos)
      << cli->Out();
  EXPECT_NE(cli->Out().find("\nBatch ended early at " + jobs +
                            ":2 (--stop-on-error); 3 lines never run: " + jobs + ":3-5\n"),
            std::string::npos)
      << cli->Out();
  EXPECT_EQ(ServerLog().find("/kvr/?vid=1\t"), ServerLog().rfind("/kvr/?vid=1\t"));
}

TEST_F(CliProcessTest, QuietPrintsErrorsAndTheSummaryOnly) {
  auto server = StartServer();
  auto cli = Start({"--quiet", "batch", Jobs("TEST,1\nTEST,9\n")}, true);
  EXPECT_EQ(cli->Wait(), CliExitJobFailed);
  const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
  EXPECT_EQ(cli->Err(), (Logs.Path() / "jobs.txt").string() +
                            ":2: HTTP/1.1 404 Not Found: " + base + "/kvr/?vid=9\n");
  EXPECT_TRUE(
      cli->Out().starts_with("Summary: 1 saved, 0 skipped as saved, 0 refused, 1 failed, "
                             "0 stopped, 0 lines passed over\n  failed "))
      << cli->Out();
  EXPECT_EQ(std::count(cli->Out().begin(), cli->Out().end(), '\n'), 5) << cli->Out();
}

// On a terminal the status line shows where the job is, the requests made of about how
// many, the wait and the time left: the title and the total from the end page on, the days
// counted from 1 up to their total. The demo village has days 0 to 3.
TEST_F(CliProcessTest, TerminalShowsTheStatusLine) {
  TDemoServerProcess server("", (Logs.Path() / "server.log").string());
  WriteTestIni(Program.Path(), server.Port());
  auto cli = Start({"get", "TEST", "1"}, true, 120);
  EXPECT_EQ(cli->Wait(), CliExitOK);
  const std::string out = cli->Out();
  size_t at = 0;
  for (const char* status :
       {"\r\x1b[Kvillage 1  request 2  next in 10 s\r", "/kvr/?vid=1 を取得しました。",
        "\r\x1b[K1 灯台岬の村  request 3 of about 19  next in 10 s  about 3 min left\r",
        "\r\x1b[K1 灯台岬の村  day 1 of 4  request 9 of about 19  next in 10 s  about 2 min left\r",
        "\r\x1b[K1 灯台岬の村  day 3 of 4  request 15 of about 20  next in 10 s",
        "\r\x1b[K1 灯台岬の村  day 4 of 4  request 20 of 20  ends in 1 s  about 1 s left\r",
        "\r\x1b[KSummary: 1 saved"}) {
    at = out.find(status, at);
    ASSERT_NE(at, std::string::npos) << status << "\n" << out;
  }
  EXPECT_EQ(out.find(" day 0 "), std::string::npos);
  EXPECT_EQ(out.find(" day 5 "), std::string::npos);
}

// Nothing is asked of the server before the command line and the server ID are known good.
TEST_F(CliProcessTest, UsageErrorsExitWithTwoBeforeAnyRequest) {
  auto server = StartServer();
  const std::string hint = "Try 'naveko-cli --help' for more information.\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "naveko-cli: no command given\n" + hint},
      {{"fetch"}, "naveko-cli: unknown command: fetch\n" + hint},
      {{"get", "TEST"}, "naveko-cli: wrong number of arguments for get\n" + hint},
      {{"get", "TEST", "abc"},
       "naveko-cli: not a village number (a whole number from 1 up): abc\n" + hint},
      {{"get", "TEST", "0"},
       "naveko-cli: not a village number (a whole number from 1 up): 0\n" + hint},
      {{"get", "TEST", "-1"},
       "naveko-cli: not a village number (a whole number from 1 up): -1\n" + hint},
      {{"get", "XX", "1"}, "naveko-cli: unknown server ID: XX (configured: TEST)\n" + hint},
      {{"batch", "/no-such-file"}, "naveko-cli: /no-such-file: No such file or directory\n" + hint},
      {{"discover", "TEST", "/no-such-folder/v.txt"},
       "naveko-cli: /no-such-folder/v.txt: No such file or directory\n" + hint},
      {{"--version", "extra"}, "naveko-cli: wrong number of arguments for --version\n" + hint},
  };
  for (const auto& [args, err] : cases) {
    auto cli = Start(args);
    EXPECT_EQ(cli->Wait(), CliExitUsage) << err;
    EXPECT_EQ(cli->Err(), err);
    EXPECT_EQ(cli->Out(), "");
  }
  EXPECT_EQ(ServerLog(), "");
}

TEST_F(CliProcessTest, SecondCopyExitsWithThree) {
  const auto desktop = LockOfTheRuntime<TNVKSingleInstance>(MutexName);
  ASSERT_FALSE(desktop->AnotherRunning());

  auto cli = Start({"get", "TEST", "1"});
  EXPECT_EQ(cli->Wait(), CliExitAlreadyRunning);
  EXPECT_EQ(cli->Err(), "naveko-cli: " + U(FormatS(SMultipleInstance, AppTitle)) + "\n");
  EXPECT_EQ(cli->Out(), "");
  EXPECT_FALSE(fs::exists(Program.Path() / "naveko.ini"));
}

// list and servers only read, and index waits for the index page's own lock, so they run
// while a job holds the program's lock.
TEST_F(CliProcessTest, ListServersAndIndexRunBesideAJob) {
  auto server = StartServer();
  const fs::path endPage = Program.Path() / "log/TEST/kvr/1/endpage.html";
  // The job waits after its end page until a signal stops it.
  auto job = Start({"get", "TEST", "1"}, true, 0, {"NAVEKO_DRIVEN_HOLD=" + endPage.string()});
  ASSERT_TRUE(job->WaitForOutput("endpage.html に保存しました。\n", 30s)) << job->Out();

  auto servers = Start({"servers"});
  EXPECT_EQ(servers->Wait(), CliExitOK) << servers->Err();
  EXPECT_EQ(servers->Out(), "TEST\t試験サーバ TEST\thttp://127.0.0.1:" +
                                std::to_string(server->Port()) + "/kvr/\n");
  auto list = Start({"list"});
  EXPECT_EQ(list->Wait(), CliExitOK) << list->Err();
  EXPECT_NE(list->Out().find("TEST\t1\t"), std::string::npos) << list->Out();
  auto index = Start({"index"});
  EXPECT_EQ(index->Wait(), CliExitOK) << index->Err();
  EXPECT_NE(ReadFile(Program.Path() / "log/index.html").find("TEST/kvr/1/endpage.html"),
            std::string::npos);

  job->Signal(SIGINT);
  EXPECT_EQ(job->Wait(), 128 + SIGINT);
}

// The index page's lock holds between processes: index waits while another copy writes.
TEST_F(CliProcessTest, IndexWaitsForAnotherWriterOfThePage) {
  WriteTestIni(Program.Path(), 1);
  auto writer = LockOfTheRuntime<TNVKWriterLock>(LibraryIndexLockName);
  auto index = Start({"index"});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(Program.Path() / "log/index.html"));
  writer.reset();
  EXPECT_EQ(index->Wait(), CliExitOK) << index->Err();
  EXPECT_TRUE(fs::exists(Program.Path() / "log/index.html"));
}

// A saved village checked offline: whole, then with an image gone and a link broken, then
// named wrongly.
TEST_F(CliProcessTest, VerifyExitsWithZeroOneOrTwo) {
  WriteTestIni(Program.Path(), 1);
  const fs::path log = Program.Path() / "log/TEST/kvr";
  fs::create_directories(log / "1");
  fs::create_directories(log / "img");
  WriteFile(log / "1/endpage.html",
            "<link rel=\"stylesheet\" href=\"../kvr.css\"><a href=\"./0_1.html#m2\">0</a>"
            "<a href=\"http://127.0.0.1:1/kvr/\">top</a><img src=\"../img/mark.png\">");
  WriteFile(log / "1/0_1.html", "<a href=\"endpage.html\">end</a><a id=\"m2\"></a>");
  WriteFile(log / "kvr.css", "#head { background: url('img/mark.png') }");
  WriteFile(log / "img/mark.png", "png");
  // The manifest that the job which saved the village wrote last.
  TVillageRecord record;
  TVillageManifest header;
  header.ServerID = "TEST";
  header.Vid = 1;
  const std::string server = (Program.Path() / "log/TEST/").string();
  record.Begin(header, server, server + "kvr/1/");
  for (const char* file :
       {"kvr/1/endpage.html", "kvr/1/0_1.html", "kvr/kvr.css", "kvr/img/mark.png"})
    record.Add(std::string("http://127.0.0.1:1/") + file, server + file);
  record.Complete("1", 0, 1'800'000'000);

  const std::string whole =
      U(FormatS(SVillageCheckSummary, "5", "0")) + "\nmanifest: 4 files compared, 0 differ\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"verify", "TEST", "1"},
                                               {"verify", (log / "1").string()},
                                               {"verify", "log/TEST/kvr/1"}}) {
    // A folder may be named from the working folder.
    const fs::path here = fs::current_path();
    fs::current_path(Program.Path());
    auto cli = Start(args);
    fs::current_path(here);
    EXPECT_EQ(cli->Wait(), CliExitOK) << cli->Err();
    EXPECT_EQ(cli->Out(), whole);
    EXPECT_EQ(cli->Err(), "");
  }

  fs::remove(log / "img/mark.png");
  WriteFile(log / "1/0_1.html", "<a href=\"./0_9.html\">9</a>");
  auto broken = Start({"verify", "TEST", "1"});
  EXPECT_EQ(broken->Wait(), CliExitJobFailed) << broken->Err();
  EXPECT_EQ(broken->Out(),
            "0_1.html: href=\"./0_9.html\"\n"
            "endpage.html: src=\"../img/mark.png\"\n"
            "../kvr.css: url(img/mark.png)\n" +
                U(FormatS(SVillageCheckSummary, "5", "3")) + "\n" + server +
                "kvr/1/0_1.html の大きさが保存記録と違います。\n" + server +
                "kvr/img/mark.png がありません。\nmanifest: 4 files compared, 2 differ\n");

  const std::vector<std::vector<std::string>> usage = {
      {"verify"},
      {"verify", "NOPE", "1"},
      {"verify", "TEST", "x"},
      {"verify", (Program.Path() / "no-such-folder").string()},
      {"verify", "TEST", "1", "2"}};
  for (const auto& args : usage) {
    auto cli = Start(args);
    EXPECT_EQ(cli->Wait(), CliExitUsage) << args.size();
    EXPECT_NE(cli->Err(), "");
    EXPECT_EQ(cli->Out(), "");
  }
  // The check writes nothing: not even the settings of a first start.
  fs::remove(Program.Path() / "naveko.ini");
  auto fresh = Start({"verify", "HN", "1"});
  EXPECT_EQ(fresh->Wait(), CliExitUsage);
  EXPECT_FALSE(fs::exists(Program.Path() / "naveko.ini"));
}

// A game server of the test's own: robots.txt arrives slowly, so that a signal can come in
// the middle of its transfer; or at once, so that it comes while the program waits.
class TSignalServer {
 public:
  explicit TSignalServer(bool slow) {
    FServer.Get("/robots.txt", [this, slow](const httplib::Request&, httplib::Response& res) {
      FStarted = true;
      if (!slow) {
        res.set_content("User-agent: *\n", "text/plain");
        return;
      }
      res.set_content_provider(1 << 20, "text/plain",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(offset == 0 ? 0ms : 100ms);
                                 const std::string chunk = "# waiting\n";
                                 return !FStopping && sink.write(chunk.data(), chunk.size());
                               });
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
  }
  ~TSignalServer() {
    FStopping = true;
    FServer.stop();
    FThread.join();
  }
  int Port() const { return FPort; }
  bool Started() const { return FStarted; }

 private:
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<bool> FStarted{false}, FStopping{false};
};

TEST_F(CliProcessTest, SignalsStopTheJobAndLeaveNoFile) {
  struct TCase {
    int Signal;
    bool MidTransfer;
  } cases[] = {{SIGINT, true}, {SIGTERM, false}};
  for (const TCase& c : cases) {
    TSignalServer server(c.MidTransfer);
    WriteTestIni(Program.Path(), server.Port());
    auto cli = Start({"get", "TEST", "1"});
    if (c.MidTransfer) {
      ASSERT_TRUE(cli->WaitForOutput("robots.txt を取得します...\n", 10s));
      while (!server.Started()) std::this_thread::sleep_for(10ms);
      std::this_thread::sleep_for(300ms);
    } else {
      ASSERT_TRUE(cli->WaitForOutput("robots.txt を取得しました。\n", 10s));
    }
    const auto signalled = std::chrono::steady_clock::now();
    cli->Signal(c.Signal);
    EXPECT_EQ(cli->Wait(), 128 + c.Signal);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    // A stopped village is no failure.
    EXPECT_NE(cli->Out().find(U(SDownloadStopped) +
                              "\nSummary: 0 saved, 0 skipped as saved, "
                              "0 refused, 0 failed, 1 stopped, 0 lines "
                              "passed over\n  stopped TEST 1: " +
                              U(SDownloadStopped) + "\n"),
              std::string::npos)
        << cli->Out();
    EXPECT_EQ(cli->Err(), "");
    EXPECT_EQ(Saved(), std::vector<std::string>{});
  }
}

}  // namespace
