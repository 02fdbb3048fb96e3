// naveko-cli's runner in-process: the engine driven by a fake clock, so that whole jobs at
// the real interval take no time, against the demo server's handlers on loopback.
#include "cli/CliRunner.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <sstream>
#include <thread>

#include "CliTestSupport.h"
#include "DemoVillage.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Time moves only when the runner sleeps; the server's threads read it to date requests.
class TFakeClock : public ITickClock {
 public:
  TimePoint Now() override { return TimePoint(std::chrono::milliseconds(FMillis.load())); }
  void SleepUntil(TimePoint until, const volatile std::sig_atomic_t&) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until.time_since_epoch());
    if (ms.count() > FMillis) FMillis = ms.count();
    if (OnSleep) OnSleep(Seconds());
  }
  double Seconds() const { return FMillis / 1000.0; }
  void Advance(std::chrono::milliseconds by) { FMillis += by.count(); }

  std::function<void(double seconds)> OnSleep;

 private:
  std::atomic<long long> FMillis{0};
};

struct TRequest {
  std::string Target;
  double Seconds;
};

// The village data of the tests served as the demo server serves it; Extra handlers that a
// test installs come first.
class TTestServer {
 public:
  // Every request takes `duration` of the clock's time. Requests are recorded as they come
  // in: a logger would see them in the order in which their answers ended.
  TTestServer(TFakeClock& clock, const std::function<void(httplib::Server&)>& extra,
              std::chrono::milliseconds duration) {
    FServer.set_pre_routing_handler(
        [this, &clock, duration](const httplib::Request& req, httplib::Response&) {
          {
            std::lock_guard lock(FMutex);
            FRequests.push_back({req.target, clock.Seconds()});
          }
          clock.Advance(duration);
          return httplib::Server::HandlerResponse::Unhandled;
        });
    if (extra) extra(FServer);
    demo::ServeDemo(FServer, TestData("cli/data"));
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TTestServer() {
    FServer.stop();
    FThread.join();
  }
  int Port() const { return FPort; }
  std::vector<TRequest> Requests() {
    std::lock_guard lock(FMutex);
    return FRequests;
  }
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const TRequest& r : Requests()) targets.push_back(r.Target);
    return targets;
  }

 private:
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::mutex FMutex;
  std::vector<TRequest> FRequests;
};

const std::vector<std::string> kVillage1 = {
    "/robots.txt",
    "/kvr/?vid=1",
    "/kvr/img/mark.png",
    "/kvr/?vid=1&cmd=vinfo",
    "/kvr/?vid=1&turn=0&move=page&pageno=1&row=200",
    "/kvr/?vid=1&turn=0&row=200&cmd=memo",
    "/kvr/?vid=1&turn=0&row=200&cmd=hist",
};

std::string U(const std::string& cp932) { return CP932ToUTF8(cp932); }

class CliRunner : public ::testing::Test {
 public:
  // Runs a command to its end as naveko-cli would, with the settings written first.
  int Run(const TCliCommand& command, bool terminal = false, int interval = 10,
          const std::function<void(httplib::Server&)>& extra = {},
          std::chrono::milliseconds requestDuration = 0ms) {
    Server = std::make_unique<TTestServer>(Clock, extra, requestDuration);
    WriteTestIni(Folder.Path(), Server->Port(), {"TEST"}, interval);
    TTerminalWindow window(Out, Err, terminal, 80);
    TCliRunner runner(window, Clock, Stop);
    const int status = runner.Run(command, Folder.Dir());
    Ready = runner.Engine().Ready();
    return status;
  }
  TCliCommand Get(const std::string& id, const std::string& vid) {
    return {TCliCommandKind::Get, id, vid, ""};
  }
  TCliCommand Batch(const std::string& lines) {
    WriteFile(Folder.Path() / "jobs.txt", UTF8ToCP932(lines));
    return {TCliCommandKind::Batch, "", "", Folder.Dir() + "jobs.txt"};
  }
  std::vector<std::string> Saved() { return ListFiles(Folder.Path() / "log"); }

  TTempFolder Folder;
  TFakeClock Clock;
  volatile std::sig_atomic_t Stop = 0;
  std::unique_ptr<TTestServer> Server;
  std::ostringstream Out, Err;
  bool Ready = false;
};

TEST_F(CliRunner, GetFetchesTheVillageWaitingTenSecondsAfterEachRequest) {
  // An interval below ten seconds in the settings still waits ten; the wait counts from the
  // end of the request before, which here takes 2.5 seconds.
  ASSERT_EQ(Run(Get("TEST", "1"), false, 3, {}, 2500ms), CliExitOK) << Err.str();
  std::vector<TRequest> requests = Server->Requests();
  ASSERT_EQ(Server->Targets(), kVillage1);
  for (size_t i = 0; i < requests.size(); ++i)
    EXPECT_DOUBLE_EQ(requests[i].Seconds, 1.0 + 12.5 * i) << requests[i].Target;

  EXPECT_EQ(Saved(),
            (std::vector<std::string>{"TEST/kvr/1/0_1.html", "TEST/kvr/1/0_memo.html",
                                      "TEST/kvr/1/0_memohist.html", "TEST/kvr/1/endpage.html",
                                      "TEST/kvr/1/naveko-village.json", "TEST/kvr/1/vinfo.html",
                                      "TEST/kvr/img/mark.png", "index.html"}));
  const std::string out = Out.str();
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_NE(out.find("/robots.txt を取得します...\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with(U(SDownloadCompleted) + "\n" + U(SDownloadCompleted) + "\n")) << out;
  EXPECT_EQ(Err.str(), "");
}

struct TExitCase {
  const char* Name;
  std::function<TCliCommand(CliRunner&)> Command;
  int Status;
  std::vector<std::string> Targets;
  std::string OutEnd;   // UTF-8; the end of the standard output
  std::string ErrText;  // UTF-8; the end of the error output, which is empty when this is
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class CliRunnerExit : public CliRunner, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(CliRunnerExit, ExitStatusOutputAndRequests) {
  const TExitCase& c = GetParam();
  EXPECT_EQ(Run(c.Command(*this)), c.Status);
  EXPECT_EQ(Server->Targets(), c.Targets);
  EXPECT_TRUE(Out.str().ends_with(c.OutEnd)) << Out.str();
  if (c.ErrText.empty()) {
    EXPECT_EQ(Err.str(), "");
  } else {
    EXPECT_TRUE(Err.str().ends_with(c.ErrText)) << Err.str();
  }
}

const std::string kStopped = CP932ToUTF8(SDownloadStopped) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRunnerExit,
    ::testing::Values(
        TExitCase{"BatchEndsWithExitAfterItsLastJob",
                  [](CliRunner& t) { return t.Batch("TEST,1\n!EXIT\n"); }, CliExitOK, kVillage1,
                  U(SBatchCompleted) + "\n", ""},
        // Window commands do nothing here, and lines that name no command or no server (an
        // ID in another letter case, a blank before the comma) are dropped.
        TExitCase{"BatchDropsUnknownLinesAndRunsTheRest",
                  [](CliRunner& t) {
                    return t.Batch(
                        "!mini\n!EXIT\n!Restore\n!FOO\n\nxx,1\ntest,1\nTEST ,1\n!get TEST,1\n");
                  },
                  CliExitOK, kVillage1, U(SBatchCompleted) + "\n", ""},
        // "!EXIT" ends the program when the runner's pass returns, cutting off the job that
        // the line after it started.
        TExitCase{"ExitCutsOffTheJobStartedAfterIt",
                  [](CliRunner& t) { return t.Batch("TEST,1\n!EXIT\nTEST,1\n"); }, CliExitJobFailed,
                  kVillage1, "0_memohist.html に保存しました。\n", ""},
        // A stopped job ends the batch; the lines after it are not carried out.
        TExitCase{"BatchStopsAtAVillageThatHasNotEnded",
                  [](CliRunner& t) { return t.Batch("TEST,2\nTEST,1\n"); },
                  CliExitJobFailed,
                  {"/robots.txt", "/kvr/?vid=2"},
                  kStopped,
                  U(SNotEndedVLog) + "\n"},
        TExitCase{"BatchVillageNumberThatIsNoInteger",
                  [](CliRunner& t) { return t.Batch("TEST,1 \nTEST,1\n"); },
                  CliExitJobFailed,
                  {},
                  "",
                  "'1 ' は整数ではありません\n"},
        TExitCase{"GetVillageRefusedByRobotsTxt",
                  [](CliRunner& t) { return t.Get("TEST", "3"); },
                  CliExitJobFailed,
                  {"/robots.txt"},
                  kStopped + U(SRobotsDenied) + "\n",
                  ""},
        TExitCase{"GetFailedRequest",
                  [](CliRunner& t) { return t.Get("TEST", "9"); },
                  CliExitJobFailed,
                  {"/robots.txt", "/kvr/?vid=9"},
                  kStopped,
                  "HTTP/1.1 404 Not Found\n"},
        TExitCase{"GetVillageNumberThatIsNoInteger",
                  [](CliRunner& t) { return t.Get("TEST", "abc"); },
                  CliExitJobFailed,
                  {},
                  "",
                  "'abc' は整数ではありません\n"},
        // IDs are compared exactly, letter case included.
        TExitCase{"GetUnknownServerID",
                  [](CliRunner& t) { return t.Get("test", "1"); },
                  CliExitUsage,
                  {},
                  "",
                  "unknown server ID: test\n"},
        TExitCase{"BatchFileMissing",
                  [](CliRunner& t) {
                    return TCliCommand{TCliCommandKind::Batch, "", "", t.Folder.Dir() + "none"};
                  },
                  CliExitUsage,
                  {},
                  "",
                  "none: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliRunner, ServersListsTheSettingsInOrderAndFirstStartWritesThem) {
  TTerminalWindow window(Out, Err, false, 80);
  TCliRunner runner(window, Clock, Stop);
  WriteTestIni(Folder.Path(), 1, {"B", "A", "C"});
  EXPECT_EQ(runner.Run({TCliCommandKind::Servers, "", "", ""}, Folder.Dir()), CliExitOK);
  EXPECT_EQ(Out.str(),
            "B\t試験サーバ B\thttp://127.0.0.1:1/kvr/\n"
            "A\t試験サーバ A\thttp://127.0.0.1:1/kvr/\n"
            "C\t試験サーバ C\thttp://127.0.0.1:1/kvr/\n");

  TTempFolder fresh;
  std::ostringstream out;
  TTerminalWindow freshWindow(out, Err, false, 80);
  TCliRunner freshRunner(freshWindow, Clock, Stop);
  EXPECT_EQ(freshRunner.Run({TCliCommandKind::Servers, "", "", ""}, fresh.Dir()), CliExitOK);
  EXPECT_EQ(out.str(), "HN\t" + U(DefaultServerName) + "\t" + DefaultServerURL + "\n");
  EXPECT_TRUE(fs::exists(fresh.Path() / "naveko.ini"));
}

TEST_F(CliRunner, SignalBetweenRequestsStopsTheJobAsTheStopButton) {
  Clock.OnSleep = [this](double seconds) {
    if (seconds >= 5) Stop = SIGTERM;
  };
  EXPECT_EQ(Run(Get("TEST", "1")), 128 + SIGTERM);
  EXPECT_EQ(Server->Targets(), std::vector<std::string>{"/robots.txt"});
  EXPECT_TRUE(Out.str().ends_with(kStopped)) << Out.str();
  EXPECT_EQ(Err.str(), "");
  EXPECT_TRUE(Ready);
}

TEST_F(CliRunner, SignalDuringATransferEndsItAndLeavesNoFile) {
  auto slowImage = [&](httplib::Server& server) {
    server.Get("/kvr/img/mark.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          1 << 20, "image/png", [&](size_t offset, size_t, httplib::DataSink& sink) {
            // Half a kilobyte, then the signal, then a trickle until the client goes away.
            if (offset >= 512) Stop = SIGINT;
            std::this_thread::sleep_for(offset >= 512 ? 50ms : 0ms);
            const std::string chunk(256, 'x');
            return sink.write(chunk.data(), chunk.size()) && offset <= (1 << 19);
          });
    });
  };
  EXPECT_EQ(Run(Get("TEST", "1"), false, 10, slowImage), 128 + SIGINT);
  EXPECT_EQ(Server->Targets(), std::vector<std::string>(kVillage1.begin(), kVillage1.begin() + 3));
  EXPECT_EQ(Saved(), std::vector<std::string>{"TEST/kvr/1/endpage.html"});
  EXPECT_TRUE(Out.str().ends_with(kStopped)) << Out.str();
  EXPECT_EQ(Err.str(), "");
  EXPECT_TRUE(Ready);
}

TEST_F(CliRunner, TerminalShowsTheCountdownBelowTheLogEverySecond) {
  ASSERT_EQ(Run(Get("TEST", "1"), true), CliExitOK);
  const std::string out = Out.str();
  // After robots.txt: nine seconds to wait, then eight, ..., then one.
  size_t at = out.find("robots.txt を取得しました。\n");
  ASSERT_NE(at, std::string::npos);
  for (int s = 9; s >= 1; --s) {
    at = out.find(
        "\r\x1b[Kvillage 1  task 1  queued 0  next request in " + std::to_string(s) + " s", at);
    ASSERT_NE(at, std::string::npos) << s;
  }
  // The log lines stand alone on their lines, and the status line is gone at the end.
  EXPECT_NE(out.find("\r\x1b[K" + U(SDownloadCompleted) + "\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\r\x1b[K")) << out.substr(out.size() - 100);
}

}  // namespace
