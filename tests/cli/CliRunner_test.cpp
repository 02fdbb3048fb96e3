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
#include "CliTestTexts.h"
#include "DemoVillage.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ctest runs these once more in Japanese.
const bool kJapanese = JapaneseTestRun();

// Time moves only when the runner sleeps; the server's threads read it to date requests.
class TFakeClock : public ITickClock {
 public:
  TimePoint Now() override { return TimePoint(std::chrono::milliseconds(FMillis.load())); }
  void SleepUntil(TimePoint until, const TStopFlag&) override {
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

// The terminal window with a look at what the engine tells it, as a user at the terminal
// sees it, to press Ctrl-C at a moment of the job.
class TWatchedWindow : public TTerminalWindow {
 public:
  using TTerminalWindow::TTerminalWindow;
  void ShowCounters(const TJobCounters& counters) override {
    TTerminalWindow::ShowCounters(counters);
    if (OnCounters) OnCounters(counters.TaskID);
  }
  void JobEnded(const TJobOutcome& outcome) override {
    TTerminalWindow::JobEnded(outcome);
    if (OnCompleted && outcome.Kind == TJobOutcome::TKind::Saved) OnCompleted();
  }
  std::function<void(TTask task)> OnCounters;
  std::function<void()> OnCompleted;
};

class CliRunnerTest : public ::testing::Test {
 public:
  // Runs a command to its end as naveko-cli would, with the settings written first.
  int Run(const TCliCommand& command, bool terminal = false, int interval = 10,
          const std::function<void(httplib::Server&)>& extra = {},
          std::chrono::milliseconds requestDuration = 0ms) {
    Server = std::make_unique<TTestServer>(Clock, extra, requestDuration);
    WriteTestIni(Folder.Path(), Server->Port(), {"TEST"}, interval);
    if (CompleteArchive) {
      const fs::path ini = Folder.Path() / "naveko.ini";
      std::string text = ReadFile(ini);
      text.replace(text.find("CompleteArchive=0"), 17, "CompleteArchive=1");
      WriteFile(ini, text);
    }
    TWatchedWindow window(Out, Err, terminal, 100, command.Options);
    window.OnCounters = OnCounters;
    window.OnCompleted = OnCompleted;
    TCliRunner runner(window, Clock, Stop);
    const int status = runner.Run(command, Folder.Dir());
    Ready = runner.Engine().Ready();
    return status;
  }
  TCliCommand Get(const std::string& id, int vid) {
    TCliCommand command;
    command.Kind = TCliCommandKind::Get;
    command.ID = id;
    command.Vid = vid;
    return command;
  }
  TCliCommand Batch(const std::string& lines, bool stopOnError = false) {
    WriteFile(Folder.Path() / "jobs.txt", UTF8ToCP932(lines));
    TCliCommand command;
    command.Kind = TCliCommandKind::Batch;
    command.BatchFile = Folder.Dir() + "jobs.txt";
    command.Options.StopOnError = stopOnError;
    return command;
  }
  std::vector<std::string> Saved() { return ListFiles(Folder.Path() / "log"); }
  // "{base}" stands for the server's address, "{jobs}" for the batch file, "{dir}" for its
  // folder.
  std::string Expand(std::string text) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{base}",
                                              "http://127.0.0.1:" + std::to_string(Server->Port())},
          {"{jobs}", Folder.Dir() + "jobs.txt"},
          {"{dir}", Folder.Dir()}}) {
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
        text.replace(at, key.size(), value);
    }
    return text;
  }

  TTempFolder Folder;
  TFakeClock Clock;
  TStopFlag Stop{0};
  std::function<void(TTask task)> OnCounters;
  std::function<void()> OnCompleted;
  bool CompleteArchive = false;
  std::unique_ptr<TTestServer> Server;
  std::ostringstream Out, Err;
  bool Ready = false;
};

// The summary's line of the requests, the bytes and the time ("{*}" for any).
std::string ReceivedLine(const std::string& requests, const std::string& bytes,
                         const std::string& duration) {
  return TrArgsU("{1}, {2} received in {3}", {requests, bytes, duration});
}

// The texts below are the catalogue's of the run's language, not the sources' alone.
TEST(CliRunnerLanguageTest, TheRunSpeaksItsLocalesLanguage) {
  EXPECT_EQ(TrU("failed"), kJapanese ? "失敗" : "failed");
}

TEST_F(CliRunnerTest, GetFetchesTheVillageWaitingTenSecondsAfterEachRequest) {
  // An interval below ten seconds in the settings still waits ten; the wait counts from the
  // end of the request before, which here takes 2.5 seconds.
  ASSERT_EQ(Run(Get("TEST", 1), false, 3, {}, 2500ms), CliExitOK) << Err.str();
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
  // One completion line, then the summary.
  EXPECT_NE(out.find(U(SDownloadCompleted) + "\n" + SummaryOf(1, 0, 0, 0) + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(U(SDownloadCompleted)), out.rfind(U(SDownloadCompleted)));
  EXPECT_TRUE(HasLine(out, ReceivedLine(TrCount("{1} request", "{1} requests", 7), "{*}",
                                        TrArgs("{1} min {2} s", {"1", "28"}))))
      << out;
  EXPECT_NE(out.find(TrArgsU("Villages are saved under {1}", {Folder.Dir() + "log/"}) + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Err.str(), "");
}

struct TExitCase {
  const char* Name;
  std::function<TCliCommand(CliRunnerTest&)> Command;
  int Status;
  std::vector<std::string> Targets;
  // The summary's lines before the requests line, with {base} and {jobs}; empty when no
  // summary is printed.
  std::string Summary;
  std::string ErrText;  // UTF-8, the whole error output, with {base} and {jobs}
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class CliRunnerExitTest : public CliRunnerTest, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(CliRunnerExitTest, ExitStatusOutputAndRequests) {
  const TExitCase& c = GetParam();
  EXPECT_EQ(Run(c.Command(*this)), c.Status);
  EXPECT_EQ(Server->Targets(), c.Targets);
  EXPECT_EQ(Err.str(), Expand(c.ErrText));
  if (c.Summary.empty()) {
    EXPECT_EQ(Out.str(), "");
  } else {
    const std::string summary = Expand(c.Summary) + "\n";
    const size_t at = Out.str().find(summary);
    ASSERT_NE(at, std::string::npos) << Out.str();
    const size_t next = at + summary.size();
    EXPECT_TRUE(HasLine(Out.str().substr(next, Out.str().find('\n', next) - next),
                        ReceivedLine("{*}", "{*}", "{*}")))
        << Out.str();
  }
  EXPECT_TRUE(Ready);
}

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kNotEnded = CP932ToUTF8(SNotEndedVLog);
const std::string kStopped = CP932ToUTF8(SDownloadStopped) + "\n";
const std::vector<std::string> kVillage2 = {"/robots.txt", "/kvr/?vid=2"};
// The texts of the summary's and the errors' lines (CP932 where they go into another).
std::string UnknownServer(const std::string& id) {
  return TrArgs("unknown server ID: {1} (configured: {2})", {id, "TEST"});
}
std::string PassedOver(const std::string& where, const std::string& reason) {
  return "\n  " + TrArgsU("passed over {1}: {2}", {where, reason});
}
std::string NotAVillage(const std::string& text) {
  return TrArgs("not a village number (a whole number from 1 up): {1}", {text});
}
std::string Job(const char* outcome, const std::string& what) {
  return "\n  " + TrU(outcome) + " " + what;
}
std::string EndedEarly(const std::string& at, int lines, const std::string& left) {
  return "\n" + TrArgsU("Batch ended early at {1} (--stop-on-error); {2} never run: {3}",
                        {at, TrCount("{1} line", "{1} lines", lines), left});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRunnerExitTest,
    ::testing::Values(
        // "!EXIT" ends the batch: the line after it is not carried out.
        TExitCase{"BatchEndsAtExit",
                  [](CliRunnerTest& t) { return t.Batch("TEST,1\n!EXIT\nTEST,1\n"); }, CliExitOK,
                  kVillage1, SummaryOf(1, 0, 0, 0), ""},
        // Window commands do nothing here; lines that name no command or no server (an ID in
        // another letter case, a blank before the comma) are reported and passed over.
        TExitCase{"BatchReportsTheLinesItPassesOver",
                  [](CliRunnerTest& t) {
                    return t.Batch("!mini\n!Restore\n!FOO\n\nxx,1\ntest,1\nTEST ,1\n!get TEST,1\n");
                  },
                  CliExitJobFailed, kVillage1,
                  SummaryOf(1, 0, 0, 4) +
                      PassedOver("{jobs}:3", TrArgs("unknown command: {1}", {"!FOO"})) +
                      PassedOver("{jobs}:5", UnknownServer("xx")) +
                      PassedOver("{jobs}:6", UnknownServer("test")) +
                      PassedOver("{jobs}:7", UnknownServer("TEST ")),
                  "{jobs}:3: " + TrArgsU("unknown command: {1}", {"!FOO"}) + "\n{jobs}:5: " +
                      U(UnknownServer("xx")) + "\n{jobs}:6: " + U(UnknownServer("test")) +
                      "\n{jobs}:7: " + U(UnknownServer("TEST ")) + "\n"},
        TExitCase{"BatchGoesOnAfterAVillageThatHasNotEnded",
                  [](CliRunnerTest& t) { return t.Batch("TEST,2\nTEST,1\n"); }, CliExitJobFailed,
                  Then(kVillage2, kVillage1),
                  SummaryOf(1, 1, 0, 0) +
                      Job("refused", "{jobs}:1 TEST 2: " + kNotEnded + ": {base}/kvr/?vid=2"),
                  "{jobs}:1: " + kNotEnded + ": {base}/kvr/?vid=2\n"},
        // The summary names the village lines never run, up to the "!EXIT".
        TExitCase{"StopOnErrorEndsTheBatchThere",
                  [](CliRunnerTest& t) {
                    return t.Batch("TEST,2\nXX,1\n!MINI\nTEST,1\n!EXIT\nTEST,1\n", true);
                  },
                  CliExitJobFailed, kVillage2,
                  SummaryOf(0, 1, 0, 0) +
                      Job("refused", "{jobs}:1 TEST 2: " + kNotEnded + ": {base}/kvr/?vid=2") +
                      EndedEarly("{jobs}:1", 2, "{jobs}:2, 4"),
                  "{jobs}:1: " + kNotEnded + ": {base}/kvr/?vid=2\n"},
        TExitCase{"StopOnErrorEndsTheBatchAtALinePassedOver",
                  [](CliRunnerTest& t) { return t.Batch("TEST,1 \nTEST,1\n", true); },
                  CliExitJobFailed,
                  {},
                  SummaryOf(0, 0, 0, 1) + PassedOver("{jobs}:1", NotAVillage("1 ")) +
                      EndedEarly("{jobs}:1", 1, "{jobs}:2"),
                  "{jobs}:1: " + U(NotAVillage("1 ")) + "\n"},
        // At its last village line there is nothing to end early.
        TExitCase{"StopOnErrorAtTheLastLine",
                  [](CliRunnerTest& t) { return t.Batch("TEST,1\nTEST,2\n!EXIT\nTEST,1\n", true); },
                  CliExitJobFailed, Then(kVillage1, kVillage2),
                  SummaryOf(1, 1, 0, 0) +
                      Job("refused", "{jobs}:2 TEST 2: " + kNotEnded + ": {base}/kvr/?vid=2"),
                  "{jobs}:2: " + kNotEnded + ": {base}/kvr/?vid=2\n"},
        TExitCase{"BatchEndsAtExitBeforeAnyVillageLine",
                  [](CliRunnerTest& t) { return t.Batch("!MINI\n\n!EXIT\nTEST,1\nXX,2\n"); },
                  CliExitJobFailed,
                  {},
                  SummaryOf(0, 0, 0, 0) + "\n" +
                      TrArgsU("Batch ended at {1} (!EXIT) with no village archived; {2} left "
                              "unread: {3}",
                              {"{jobs}:3", TrCount("{1} line", "{1} lines", 2), "{jobs}:4-5"}),
                  ""},
        TExitCase{"EmptyBatchArchivesNothing",
                  [](CliRunnerTest& t) { return t.Batch("\n!MINI\n"); },
                  CliExitJobFailed,
                  {},
                  SummaryOf(0, 0, 0, 0),
                  "{jobs}: " + TrU("no village to archive") + "\n"},
        // The library's index page is written after the job: a folder in its place is a
        // warning that names it, and the village saved whole counts as saved.
        TExitCase{"GetSavesTheVillageThoughTheIndexPageCannotBeWritten",
                  [](CliRunnerTest& t) {
                    fs::create_directories(t.Folder.Path() / "log/index.html");
                    return t.Get("TEST", 1);
                  },
                  CliExitOK, kVillage1, SummaryOf(1, 0, 0, 0),
                  "保存した村の一覧を更新できませんでした。ファイル \"{dir}log/index.html\" "
                  "に書き込めません。Is a directory\n"},
        TExitCase{"GetVillageRefusedByRobotsTxt",
                  [](CliRunnerTest& t) { return t.Get("TEST", 3); },
                  CliExitJobFailed,
                  {"/robots.txt"},
                  SummaryOf(0, 1, 0, 0) +
                      Job("refused", "TEST 3: " + U(SRobotsDenied) + ": {base}/kvr/?vid=3"),
                  CP932ToUTF8(SRobotsDenied) + ": {base}/kvr/?vid=3\n"},
        TExitCase{"GetFailedRequest",
                  [](CliRunnerTest& t) { return t.Get("TEST", 9); },
                  CliExitJobFailed,
                  {"/robots.txt", "/kvr/?vid=9"},
                  SummaryOf(0, 0, 1, 0) +
                      Job("failed", "TEST 9: HTTP/1.1 404 Not Found: {base}/kvr/?vid=9"),
                  "HTTP/1.1 404 Not Found: {base}/kvr/?vid=9\n"},
        // IDs are compared exactly, letter case included.
        TExitCase{"GetUnknownServerID",
                  [](CliRunnerTest& t) { return t.Get("test", 1); },
                  CliExitUsage,
                  {},
                  "",
                  UsageErrorU(U(UnknownServer("test")))},
        TExitCase{"BatchFileMissing",
                  [](CliRunnerTest& t) {
                    TCliCommand command;
                    command.Kind = TCliCommandKind::Batch;
                    command.BatchFile = t.Folder.Dir() + "none";
                    return command;
                  },
                  CliExitUsage,
                  {},
                  "",
                  UsageErrorU("{dir}none: No such file or directory")}),
    [](const auto& info) { return std::string(info.param.Name); });

// The next job waits a whole interval after the request that ended the job before.
TEST_F(CliRunnerTest, BatchWaitsTheIntervalAfterAStoppedJob) {
  ASSERT_EQ(Run(Batch("TEST,9\nTEST,2\n")), CliExitJobFailed);
  const std::vector<TRequest> requests = Server->Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_DOUBLE_EQ(requests[1].Seconds, 11);
  EXPECT_DOUBLE_EQ(requests[2].Seconds, 21);
  EXPECT_NE(Out.str().find(
                Expand(SummaryOf(0, 1, 1, 0) +
                       Job("failed", "{jobs}:1 TEST 9: HTTP/1.1 404 Not Found: {base}/kvr/?vid=9") +
                       Job("refused", "{jobs}:2 TEST 2: " + kNotEnded + ": {base}/kvr/?vid=2") +
                       "\n" + TrCountU("{1} request", "{1} requests", 4))),
            std::string::npos)
      << Out.str();
}

TEST_F(CliRunnerTest, SignalInTheWaitAfterAStoppedJobEndsTheBatch) {
  Clock.OnSleep = [this](double) {
    if (Server->Requests().size() == 2) Stop = SIGINT;
  };
  EXPECT_EQ(Run(Batch("TEST,9\nTEST,1\n")), 128 + SIGINT);
  EXPECT_EQ(Server->Targets(), (std::vector<std::string>{"/robots.txt", "/kvr/?vid=9"}));
  EXPECT_NE(Out.str().find(SummaryOf(0, 0, 1, 0)), std::string::npos) << Out.str();
}

// list, the index page and a batch's resume take a village for saved whole alike: after a
// saved page is cut short, after it is fetched again, and after a run again is stopped.
TEST_F(CliRunnerTest, TheLibraryAgreesWithAResumeAfterADamageAndAStoppedRun) {
  using TStates = std::pair<std::string, std::string>;  // list's state, the index page's
  auto states = [this] {
    TCliCommand list;
    list.Kind = TCliCommandKind::List;
    Out.str("");
    EXPECT_EQ(Run(list), CliExitOK);
    const std::string line = Out.str();
    return TStates(line.substr(line.rfind('\t') + 1),
                   IndexPageState(ReadFile(Folder.Path() / "log/index.html"), "TEST/kvr/1/"));
  };
  ASSERT_EQ(Run(Get("TEST", 1)), CliExitOK) << Err.str();
  EXPECT_EQ(states(), TStates(TrU("complete") + "\n", "完了"));

  WriteFile(Folder.Path() / "log/TEST/kvr/1/0_1.html", "cut");
  EXPECT_EQ(states().first, TrU("incomplete") + "\n");
  TCliCommand resume = Batch("TEST,1\n");
  resume.Options.Resume = true;
  Out.str("");
  ASSERT_EQ(Run(resume), CliExitOK) << Err.str();
  EXPECT_NE(Out.str().find(SummaryOf(1, 0, 0, 0)), std::string::npos) << Out.str();
  EXPECT_EQ(states(), TStates(TrU("complete") + "\n", "完了"));

  // Stopped once its end page is written again.
  Clock.OnSleep = [this](double) {
    if (Server->Requests().size() == 3) Stop = SIGINT;
  };
  EXPECT_EQ(Run(Get("TEST", 1)), 128 + SIGINT);
  Clock.OnSleep = {};
  Stop = 0;
  EXPECT_EQ(states(), TStates(TrU("incomplete") + "\n", "未完了"));
}

// A failure outside a request leaves the engine's job running; it is stopped, and the
// batch goes on.
TEST_F(CliRunnerTest, BatchGoesOnAfterAFailureOutsideARequest) {
  fs::create_directories(Folder.Path() / "log/TEST/kvr/img/mark.png");
  ASSERT_EQ(Run(Batch("TEST,1\nTEST,2\n")), CliExitJobFailed);
  EXPECT_EQ(Server->Targets(), Then({kVillage1[0], kVillage1[1]}, kVillage2));
  const std::string path = Folder.Dir() + "log/TEST/kvr/img/mark.png";
  EXPECT_EQ(Err.str(), Expand("{jobs}:1: ファイル \"" + path +
                              "\" を作成できません。Is a directory: {base}/kvr/img/mark.png\n"
                              "{jobs}:2: " +
                              kNotEnded + ": {base}/kvr/?vid=2\n"));
  EXPECT_NE(Out.str().find(SummaryOf(0, 1, 1, 0)), std::string::npos);
}

TEST_F(CliRunnerTest, ServersListsTheSettingsInOrderAndFirstStartWritesThem) {
  TTerminalWindow window(Out, Err, false, 80);
  TCliRunner runner(window, Clock, Stop);
  WriteTestIni(Folder.Path(), 1, {"B", "A", "C"});
  TCliCommand servers;
  servers.Kind = TCliCommandKind::Servers;
  EXPECT_EQ(runner.Run(servers, Folder.Dir()), CliExitOK);
  EXPECT_EQ(Out.str(),
            "B\t試験サーバ B\thttp://127.0.0.1:1/kvr/\n"
            "A\t試験サーバ A\thttp://127.0.0.1:1/kvr/\n"
            "C\t試験サーバ C\thttp://127.0.0.1:1/kvr/\n");

  TTempFolder fresh;
  std::ostringstream out;
  TTerminalWindow freshWindow(out, Err, false, 80);
  TCliRunner freshRunner(freshWindow, Clock, Stop);
  EXPECT_EQ(freshRunner.Run(servers, fresh.Dir()), CliExitOK);
  EXPECT_EQ(out.str(), "HN\t" + U(DefaultServerName) + "\t" + DefaultServerURL + "\n");
  EXPECT_TRUE(fs::exists(fresh.Path() / "naveko.ini"));
}

TEST_F(CliRunnerTest, SignalBetweenRequestsStopsTheJobAndTheBatch) {
  Clock.OnSleep = [this](double seconds) {
    if (seconds >= 5) Stop = SIGTERM;
  };
  EXPECT_EQ(Run(Batch("TEST,1\nTEST,1\n")), 128 + SIGTERM);
  EXPECT_EQ(Server->Targets(), std::vector<std::string>{"/robots.txt"});
  EXPECT_NE(Out.str().find(kStopped + SummaryOf(0, 0, 0, 0, 1)), std::string::npos) << Out.str();
  EXPECT_EQ(Err.str(), "");
  EXPECT_TRUE(Ready);
}

TEST_F(CliRunnerTest, SignalDuringATransferEndsItAndLeavesNoFile) {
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
  EXPECT_EQ(Run(Get("TEST", 1), false, 10, slowImage), 128 + SIGINT);
  EXPECT_EQ(Server->Targets(), std::vector<std::string>(kVillage1.begin(), kVillage1.begin() + 3));
  EXPECT_EQ(Saved(), (std::vector<std::string>{"TEST/kvr/1/endpage.html", "index.html"}));
  EXPECT_NE(Out.str().find(kStopped + SummaryOf(0, 0, 0, 0, 1)), std::string::npos) << Out.str();
  EXPECT_EQ(Err.str(), "");
  EXPECT_TRUE(Ready);
}

// A village is stopped (no manifest, 130) or saved (counted); a signal after a saved village
// stops only what follows it.
struct TSignalCase {
  const char* Name;
  bool CompleteArchive;
  std::string Lines;  // the batch file
  int SignalAt;       // the signal comes in the final pass of job SignalAt, or after it was saved
  bool InFinalPass;
  int Status;
  std::string Summary;
  std::vector<std::string> Targets;
  bool Manifest;  // the village's manifest at the end
};

void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.Name; }

class CliRunnerSignalTest : public CliRunnerTest,
                            public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(CliRunnerSignalTest, AVillageIsStoppedOrSavedNeverBoth) {
  const TSignalCase& c = GetParam();
  CompleteArchive = c.CompleteArchive;
  int jobs = 0;
  OnCounters = [&](TTask task) {
    // The plan has passed its last task: the final pass follows in the same tick.
    if (task == TTask::Done && ++jobs == c.SignalAt && c.InFinalPass) Stop = SIGINT;
  };
  OnCompleted = [&] {
    if (jobs == c.SignalAt && !c.InFinalPass) Stop = SIGINT;
  };
  EXPECT_EQ(Run(Batch(c.Lines)), c.Status);
  EXPECT_EQ(Server->Targets(), c.Targets);
  EXPECT_NE(Out.str().find(c.Summary + "\n"), std::string::npos) << Out.str();
  EXPECT_EQ(fs::exists(Folder.Path() / "log/TEST/kvr/1/naveko-village.json"), c.Manifest);
  if (!c.Manifest) {
    EXPECT_NE(Out.str().find(kStopped + c.Summary), std::string::npos);
  }
  EXPECT_TRUE(Ready);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRunnerSignalTest,
    ::testing::Values(TSignalCase{"InTheFinalPass", true, "TEST,1\n", 1, true, 128 + SIGINT,
                                  SummaryOf(0, 0, 0, 0, 1), kVillage1, false},
                      // The second run, which finds the image saved, took the first one's manifest
                      // away as it began to write.
                      TSignalCase{"InTheFinalPassOfASecondRun", true, "TEST,1\nTEST,1\n", 2, true,
                                  128 + SIGINT, SummaryOf(1, 0, 0, 0, 1),
                                  Then(kVillage1, {kVillage1[0], kVillage1[1], kVillage1[3],
                                                   kVillage1[4], kVillage1[5], kVillage1[6]}),
                                  false},
                      // The plain archive has no final pass: the manifest follows in the same tick.
                      TSignalCase{"AtTheEndOfAPlainJob", false, "TEST,1\n", 1, true, CliExitOK,
                                  SummaryOf(1, 0, 0, 0), kVillage1, true},
                      TSignalCase{"AfterTheVillageWasSaved", true, "TEST,1\nTEST,1\n", 1, false,
                                  128 + SIGINT, SummaryOf(1, 0, 0, 0), kVillage1, true},
                      TSignalCase{"AfterTheLastVillageWasSaved", true, "TEST,1\n", 1, false,
                                  CliExitOK, SummaryOf(1, 0, 0, 0), kVillage1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliRunnerTest, TerminalShowsTheCountsAndTheEstimateBelowTheLog) {
  ASSERT_EQ(Run(Get("TEST", 1), true), CliExitOK);
  const std::string out = Out.str();
  // After robots.txt: nine seconds to wait, then eight, ..., then one.
  size_t at = out.find("robots.txt を取得しました。\n");
  ASSERT_NE(at, std::string::npos);
  for (int s = 9; s >= 1; --s) {
    at = out.find(StatusLineU({VillageU(1), RequestU(2), NextInU(s)}), at);
    ASSERT_NE(at, std::string::npos) << s;
  }
  // The village's one day is known from the end page on, its pages exactly after its last
  // page.
  const std::string title = "1 試験の村";
  EXPECT_NE(out.find(StatusLineU({title, RequestOfAboutU(3, 7), NextInU(9), SecondsLeftU(59)})),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find(StatusLineU({title, DayU(1, 1), RequestOfU(7, 7), EndsInU(9), SecondsLeftU(9)})),
      std::string::npos)
      << out;
  // During a request the counts of the wait before it stay.
  EXPECT_NE(out.find(StatusLineU(
                         {title, DayU(1, 1), RequestOfAboutU(6, 7), NextInU(0), SecondsLeftU(20)}) +
                     StatusLineU({title, DayU(1, 1), RequestOfAboutU(6, 7), TrU("requesting"),
                                  SecondsLeftU(20)})),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find(StatusLineU({title, DayU(1, 1), RequestOfU(7, 7), EndsInU(0), SecondsLeftU(0)}) +
               StatusLineU({title, RequestOfU(7, 7), TrU("finishing"), SecondsLeftU(0)})),
      std::string::npos);
  // The log lines stand alone on their lines, and the status line is gone at the end.
  EXPECT_NE(out.find("\r\x1b[K" + U(SDownloadCompleted) + "\n"), std::string::npos);
  EXPECT_EQ(out.find(U(SDownloadCompleted) + "\n" + U(SDownloadCompleted)), std::string::npos);
  EXPECT_NE(out.find("\r\x1b[K" + SummaryOf(1, 0, 0, 0) + "\n"), std::string::npos);
}

}  // namespace
