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

class CliProcess : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(NAVEKO_CLI, Program.Path() / "naveko-cli"); }

  // The program started in its folder with a runtime folder of the test's own, so that its
  // single-instance lock meets no other test's.
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> args) {
    args.insert(args.begin(), (Program.Path() / "naveko-cli").string());
    return std::make_unique<TChildProcess>(
        args, TChildProcess::TOptions{.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
  }
  std::vector<std::string> Saved() { return ListFiles(Program.Path() / "log"); }
  std::string ServerLog() { return ReadFile(Logs.Path() / "server.log"); }

  TTempFolder Program, Runtime, Logs;
};

TEST_F(CliProcess, GetArchivesTheVillageIntoTheProgramFolder) {
  TDemoServerProcess server(TestData("cli/data"), (Logs.Path() / "server.log").string());
  WriteTestIni(Program.Path(), server.Port());
  auto cli = Start({"get", "TEST", "1"});
  ASSERT_EQ(cli->Wait(), CliExitOK) << cli->Err();

  EXPECT_EQ(Saved(),
            (std::vector<std::string>{"TEST/kvr/1/0_1.html", "TEST/kvr/1/0_memo.html",
                                      "TEST/kvr/1/0_memohist.html", "TEST/kvr/1/endpage.html",
                                      "TEST/kvr/1/naveko-village.json", "TEST/kvr/1/vinfo.html",
                                      "TEST/kvr/img/mark.png", "index.html"}));
  EXPECT_EQ(ReadFile(Program.Path() / "log/TEST/kvr/img/mark.png"),
            ReadFile(TestData("cli/data") + "/files/kvr/img/mark.png"));
  // The saved end page links the saved day page.
  EXPECT_NE(ReadFile(Program.Path() / "log/TEST/kvr/1/endpage.html").find("0_1.html"),
            std::string::npos);

  const std::string out = cli->Out();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  EXPECT_TRUE(out.starts_with(base + "/robots.txt を取得します...\n" + base +
                              "/robots.txt を取得しました。\n"))
      << out;
  EXPECT_NE(
      out.find((Program.Path() / "log/TEST/kvr/1/endpage.html").string() + " に保存しました。\n"),
      std::string::npos);
  EXPECT_TRUE(out.ends_with(U(SDownloadCompleted) + "\n" + U(SDownloadCompleted) + "\n")) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(cli->Err(), "");
}

// Window commands, unknown commands and servers are passed over; the job of a village that
// has not ended stops the batch, and the line after it is not carried out.
TEST_F(CliProcess, BatchOfMixedLinesStopsAtAVillageThatHasNotEnded) {
  TDemoServerProcess server(TestData("cli/data"), (Logs.Path() / "server.log").string());
  WriteTestIni(Program.Path(), server.Port());
  WriteFile(Logs.Path() / "jobs.txt",
            "!MINI\r\n!exit\r\n!Bogus\r\nXX,1\r\ntest,1\r\n!get TEST,2\r\nTEST,1\r\n");
  auto cli = Start({"batch", (Logs.Path() / "jobs.txt").string()});
  EXPECT_EQ(cli->Wait(), CliExitJobFailed);
  EXPECT_EQ(cli->Err(), U(SNotEndedVLog) + "\n");
  EXPECT_TRUE(cli->Out().ends_with(U(SDownloadStopped) + "\n")) << cli->Out();
  EXPECT_NE(ServerLog().find("/kvr/?vid=2\t"), std::string::npos) << ServerLog();
  EXPECT_EQ(ServerLog().find("vid=1"), std::string::npos) << ServerLog();
  EXPECT_EQ(Saved(), std::vector<std::string>{});
}

TEST_F(CliProcess, UsageErrorsAndUnknownServerExitWithTwo) {
  WriteTestIni(Program.Path(), 1);
  const std::vector<std::vector<std::string>> cases = {
      {}, {"fetch"}, {"get", "TEST"}, {"get", "NOPE", "1"}, {"batch", "no-such-file"}};
  for (const auto& args : cases) {
    auto cli = Start(args);
    EXPECT_EQ(cli->Wait(), CliExitUsage) << (args.empty() ? "" : args[0]);
    EXPECT_NE(cli->Err(), "");
    EXPECT_EQ(cli->Out(), "");
  }
}

TEST_F(CliProcess, SecondCopyExitsWithThree) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
  TNVKSingleInstance desktop(MutexName);
  old ? setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  ASSERT_FALSE(desktop.AnotherRunning());

  auto cli = Start({"servers"});
  EXPECT_EQ(cli->Wait(), CliExitAlreadyRunning);
  EXPECT_EQ(cli->Err(), U(FormatS(SMultipleInstance, AppTitle)) + "\n");
  EXPECT_EQ(cli->Out(), "");
  EXPECT_FALSE(fs::exists(Program.Path() / "naveko.ini"));
}

// A saved village checked offline: whole, then with an image gone and a link broken, then
// named wrongly.
TEST_F(CliProcess, VerifyExitsWithZeroOneOrTwo) {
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

  const std::string whole = U(FormatS(SVillageCheckSummary, "5", "0")) + "\n";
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
                "kvr/img/mark.png がありません。\n");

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

TEST_F(CliProcess, SignalsStopTheJobAndLeaveNoFile) {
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
    EXPECT_TRUE(cli->Out().ends_with(U(SDownloadStopped) + "\n")) << cli->Out();
    EXPECT_EQ(cli->Err(), "");
    EXPECT_EQ(Saved(), std::vector<std::string>{});
  }
}

}  // namespace
