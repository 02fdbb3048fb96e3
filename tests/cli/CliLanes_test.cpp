// naveko-cli batch --jobs as a process on the driven clock, against three demo servers (three
// hosts) that stamp their request logs with the clock's time: politeness per host, servers
// side by side, and a stop that meets several running villages.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "CliTestSupport.h"
#include "archive/VillageManifest.h"
#include "cli/CliCommand.h"
#include "cli/CliLanes.h"
#include "cli/CliSummary.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr long long Interval = 10'000;  // ms

struct TRequest {
  std::string Target;
  long long Millis;
  bool operator==(const TRequest&) const = default;
};

struct TRun {
  int Status = 0;
  std::string Out, Err;
  std::vector<std::vector<TRequest>> Requests;  // by host
  std::vector<std::string> Files;               // below the log folder
};

class CliLanesTest : public ::testing::TestWithParam<bool> {
 protected:
  // The servers serve every test of the suite; each run reads the lines it added to a log.
  // Their list of finished villages names village 2, not ended, and village 1.
  static void SetUpTestSuite() {
    Logs = new TTempFolder;
    const fs::path data = Logs->Path() / "data";
    fs::copy(TestData("cli/data"), data, fs::copy_options::recursive);
    WriteFile(data / "villages/oldlog-1.html",
              "<table><tr><td><a href=\"./?vid=2\">2</a></td></tr>"
              "<tr><td><a href=\"./?vid=1\">1</a></td></tr></table>");
    for (int host = 0; host < 3; ++host)
      Servers.push_back(
          std::make_unique<TDemoServerProcess>(data.string(), LogOf(host), ClockFile()));
  }
  static void TearDownTestSuite() {
    Servers.clear();
    delete Logs;
  }

  // The program in a folder of its own (SameFolder: the last one), with one server per ID on
  // host hosts[ID], run to its end; "{dir}" in its output stands for its folder.
  TRun Run(const std::map<std::string, int>& hosts, const std::string& lines,
           std::vector<std::string> args, const std::vector<std::string>& env = {},
           const std::function<void(TChildProcess&)>& meanwhile = {}) {
    if (!SameFolder || Programs.empty()) Programs.push_back(std::make_unique<TTempFolder>());
    const fs::path dir = Programs.back()->Path();
    fs::copy_file(NAVEKO_CLI_DRIVEN, dir / "naveko-cli-driven",
                  fs::copy_options::overwrite_existing);
    std::string ini = "[Grobal]\r\nLogPath=\"" + (dir / "log").string() +
                      "/\"\r\nDownloadInterval=10\r\nCompleteArchive=" + (GetParam() ? "1" : "0") +
                      "\r\n";
    for (const auto& [id, host] : hosts)
      ini += "[Server_" + id + "]\r\nServerName=\"" + id +
             "\"\r\nURL=\"http://127.0.0.1:" + std::to_string(Servers[host]->Port()) +
             "/kvr/\"\r\n";
    WriteFile(dir / "naveko.ini", ini);
    WriteFile(dir / "jobs.txt", lines);
    std::vector<size_t> seen;
    for (int host = 0; host < 3; ++host) seen.push_back(Requests(host).size());

    args.insert(args.begin(), (dir / "naveko-cli-driven").string());
    std::vector<std::string> vars = {"XDG_RUNTIME_DIR=" + Runtime.Dir(),
                                     "NAVEKO_DRIVEN_CLOCK=" + ClockFile()};
    for (const std::string& var : env)
      vars.push_back(std::regex_replace(var, std::regex("\\{dir\\}"), dir.string()));
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    TChildProcess cli(args, {.Env = vars, .TerminalColumns = TerminalColumns});
    fs::current_path(here);
    if (meanwhile) meanwhile(cli);
    TRun run;
    run.Status = cli.Wait();
    // A terminal ends its lines with CR LF.
    run.Out = std::regex_replace(
        std::regex_replace(cli.Out(), std::regex(TerminalColumns > 0 ? "\r\n" : "\n"), "\n"),
        std::regex(dir.string() + "/"), "{dir}/");
    run.Err = cli.Err();
    for (int host = 0; host < 3; ++host) {
      const std::vector<TRequest> all = Requests(host);
      run.Requests.emplace_back(all.begin() + static_cast<long>(seen[host]), all.end());
    }
    run.Files = ListFiles(dir / "log");
    return run;
  }
  std::string Log(const std::string& relative) {
    return Programs.back()->Dir() + "log/" + relative;
  }

  static std::string LogOf(int host) {
    return Logs->Dir() + "server" + std::to_string(host) + ".log";
  }
  static std::string ClockFile() { return Logs->Dir() + "clock"; }
  // The requests the host has logged: the target and, last on the line, the clock's time.
  std::vector<TRequest> Requests(int host) {
    std::vector<TRequest> requests;
    std::istringstream log(ReadFile(LogOf(host)));
    for (std::string line; std::getline(log, line);) {
      const size_t target = line.find('\t') + 1;
      requests.push_back({line.substr(target, line.find('\t', target) - target),
                          std::stoll(line.substr(line.rfind('\t') + 1))});
    }
    return requests;
  }

  static inline TTempFolder* Logs = nullptr;
  static inline std::vector<std::unique_ptr<TDemoServerProcess>> Servers;
  TTempFolder Runtime;
  int TerminalColumns = 0;  // more than 0: the output is a terminal that wide
  bool SameFolder = false;  // the next run in the folder of the last one
  std::vector<std::unique_ptr<TTempFolder>> Programs;
};

// Each request of a host at least one interval after the one before it.
void ExpectPolite(const std::vector<TRequest>& requests) {
  for (size_t i = 1; i < requests.size(); ++i)
    EXPECT_GE(requests[i].Millis - requests[i - 1].Millis, Interval) << requests[i].Target;
}

std::vector<std::string> Targets(const std::vector<TRequest>& requests) {
  std::vector<std::string> targets;
  for (const TRequest& request : requests) targets.push_back(request.Target);
  return targets;
}

std::string Summary(int saved, int refused, int failed, int stopped = 0) {
  return "Summary: " + std::to_string(saved) + " saved, 0 skipped as saved, " +
         std::to_string(refused) + " refused, " + std::to_string(failed) + " failed, " +
         std::to_string(stopped) + " stopped, 0 lines passed over\n";
}

TEST_P(CliLanesTest, TwoIDsOnOneHostGoOneAfterTheOtherAsWithOneJob) {
  const std::map<std::string, int> hosts = {{"A", 0}, {"A2", 0}};
  const TRun serial = Run(hosts, "A,1\nA2,2\nA2,1\n", {"batch", "jobs.txt"});
  const TRun lanes = Run(hosts, "A,1\nA2,2\nA2,1\n", {"batch", "jobs.txt", "--jobs", "2"});
  ASSERT_EQ(lanes.Status, CliExitJobFailed) << lanes.Err;
  // The same requests at the same times: politeness leaves nothing to gain.
  ASSERT_FALSE(serial.Requests[0].empty());
  EXPECT_EQ(lanes.Requests[0], serial.Requests[0]);
  ExpectPolite(lanes.Requests[0]);
  EXPECT_EQ(lanes.Files, serial.Files);
  // The log lines name their server; the summary is the one run's.
  EXPECT_NE(lanes.Out.find("[A2] http://127.0.0.1:" + std::to_string(Servers[0]->Port()) +
                           "/kvr/?vid=2 を取得します...\n"),
            std::string::npos)
      << lanes.Out;
  EXPECT_EQ(lanes.Out.substr(lanes.Out.find("Summary: ")),
            serial.Out.substr(serial.Out.find("Summary: ")));
  EXPECT_EQ(lanes.Err, "[A2] " + serial.Err);
}

TEST_P(CliLanesTest, TwoHostsGoSideBySideEachAtItsInterval) {
  const std::map<std::string, int> hosts = {{"A", 0}, {"B", 1}};
  const TRun serial = Run(hosts, "A,1\nB,1\n", {"batch", "jobs.txt"});
  TerminalColumns = 200;
  const TRun lanes = Run(hosts, "A,1\nB,1\n", {"batch", "jobs.txt", "--jobs", "0"});
  ASSERT_EQ(lanes.Status, CliExitOK) << lanes.Err;
  // Both hosts from the first second on, each with the requests of its village alone.
  EXPECT_EQ(lanes.Requests[0], lanes.Requests[1]);
  EXPECT_EQ(lanes.Requests[0], serial.Requests[0]);
  EXPECT_EQ(Targets(lanes.Requests[1]), Targets(serial.Requests[1]));
  EXPECT_GT(serial.Requests[1].front().Millis, serial.Requests[0].back().Millis);
  ExpectPolite(lanes.Requests[0]);
  ExpectPolite(lanes.Requests[1]);
  EXPECT_EQ(lanes.Files, serial.Files);
  EXPECT_NE(lanes.Out.find(Summary(2, 0, 0)), std::string::npos) << lanes.Out;
  // One status line for both villages, with the time left of the one that ends last.
  EXPECT_TRUE(std::regex_search(
      lanes.Out, std::regex("\r\x1b\\[K(A 1  request [0-9]+ of [0-9]+ \\| B 1|B 1  request "
                            "[0-9]+ of [0-9]+ \\| A 1)  request [0-9]+ of [0-9]+  about [0-9]+ s "
                            "left")))
      << lanes.Out;
  // The batch takes the time of one village: it ends an interval after its last request.
  const std::string took =
      " received in " +
      DurationText(std::chrono::seconds(lanes.Requests[0].back().Millis / 1000 + 10)) + "\n";
  EXPECT_NE(lanes.Out.find(took), std::string::npos) << took << lanes.Out;
}

// mirror reads each server's list in the lane of its host, then archives its villages there.
TEST_P(CliLanesTest, MirrorReadsTheListsSideBySide) {
  const std::map<std::string, int> hosts = {{"A", 0}, {"B", 1}};
  const TRun serial = Run(hosts, "", {"mirror", "B", "A"});
  const TRun lanes = Run(hosts, "", {"mirror", "B", "A", "--jobs", "2"});
  EXPECT_EQ(lanes.Status, CliExitJobFailed);
  EXPECT_EQ(lanes.Requests[0], lanes.Requests[1]);
  EXPECT_EQ(lanes.Requests[1], serial.Requests[1]);
  EXPECT_EQ(Targets(lanes.Requests[0]), Targets(serial.Requests[0]));
  ASSERT_GT(lanes.Requests[0].size(), 3u);
  EXPECT_EQ(lanes.Requests[0][1].Target, "/kvr/?cmd=oldlog");
  ExpectPolite(lanes.Requests[0]);
  EXPECT_EQ(lanes.Files, serial.Files);
  // The summary lists B's villages first, as the command names B first; only the time is
  // shorter.
  const auto summary = [](const TRun& run) {
    return std::regex_replace(run.Out.substr(run.Out.find("Summary: ")),
                              std::regex(" received in [^\n]*"), "");
  };
  EXPECT_EQ(summary(lanes), summary(serial));
  EXPECT_NE(lanes.Out.find("[A] 2 villages found, 0 of them saved whole already"),
            std::string::npos)
      << lanes.Out;
}

// Without --jobs and with --jobs 1 the run is the same: output, requests and their times,
// and files.
TEST_P(CliLanesTest, OneJobIsTheRunOfOneVillageAfterAnother) {
  const std::map<std::string, int> hosts = {{"A", 0}, {"A2", 0}, {"B", 1}};
  const std::string lines = "A,1\nB,2\nA2,1\nB,9\nB,1\n";
  const TRun plain = Run(hosts, lines, {"batch", "jobs.txt"});
  const TRun one = Run(hosts, lines, {"batch", "jobs.txt", "--jobs", "1"});
  EXPECT_EQ(plain.Status, CliExitJobFailed);
  EXPECT_EQ(one.Status, plain.Status);
  EXPECT_EQ(one.Out, plain.Out);
  EXPECT_EQ(one.Err, plain.Err);
  EXPECT_EQ(one.Requests, plain.Requests);
  EXPECT_EQ(one.Files, plain.Files);
  EXPECT_EQ(plain.Out.find("[A]"), std::string::npos);
}

// Three villages running on three hosts: a stop signal, or one village that fails under
// --stop-on-error, stops all three; no village is left saved in part, and the summary lists
// them in the file's order, with the line that no lane reached.
TEST_P(CliLanesTest, AStopMeetsEveryRunningVillage) {
  const std::map<std::string, int> hosts = {{"A", 0}, {"B", 1}, {"C", 2}};
  const std::string stopped = CP932ToUTF8(SDownloadStopped);
  for (const bool signal : {true, false}) {
    SCOPED_TRACE(signal ? "signal" : "stop-on-error");
    const std::string lines = signal ? "A,1\nB,1\nC,1\n" : "A,1\nB,9\nC,1\nA,2\n";
    // The clock holds once the end page of C is saved: every lane is then in its village.
    const TRun run = Run(
        hosts, lines, {"batch", "jobs.txt", "--jobs", "3", signal ? "--quiet" : "--stop-on-error"},
        {"NAVEKO_DRIVEN_HOLD={dir}/log/C/kvr/1/endpage.html"}, [&](TChildProcess& cli) {
          if (!signal) return;
          for (int i = 0; i < 1000 && !fs::exists(Log("C/kvr/1/endpage.html")); ++i)
            std::this_thread::sleep_for(5ms);
          cli.Signal(SIGINT);
        });
    EXPECT_EQ(run.Status, signal ? 128 + SIGINT : CliExitJobFailed) << run.Err;
    const std::string base = "http://127.0.0.1:" + std::to_string(Servers[1]->Port());
    const std::string b =
        signal ? "B 1: " + stopped : "B 9: HTTP/1.1 404 Not Found: " + base + "/kvr/?vid=9";
    EXPECT_NE(run.Out.find(Summary(0, 0, signal ? 0 : 1, signal ? 3 : 2) +
                           "  stopped jobs.txt:1 A 1: " + stopped + "\n  " +
                           (signal ? "stopped" : "failed") + " jobs.txt:2 " + b +
                           "\n  stopped jobs.txt:3 C 1: " + stopped + "\n" +
                           (signal ? ""
                                   : "Batch ended early at jobs.txt:2 (--stop-on-error); 1 line "
                                     "never run: jobs.txt:4\n")),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Err,
              signal ? "" : "[B] jobs.txt:2: HTTP/1.1 404 Not Found: " + base + "/kvr/?vid=9\n");
    for (const std::string& file : run.Files) {
      EXPECT_FALSE(file.ends_with(VillageManifestName)) << file;
      EXPECT_EQ(file.find(AtomicTempSuffix), std::string::npos) << file;
    }
    for (int host : {0, 2}) EXPECT_LE(run.Requests[host].size(), 2u) << host;
    if (!signal) continue;
    // Run again, the stopped villages are saved whole.
    SameFolder = true;
    const TRun again = Run(hosts, lines, {"batch", "jobs.txt", "--jobs", "3", "--resume"});
    SameFolder = false;
    EXPECT_EQ(again.Status, CliExitOK) << again.Err;
    EXPECT_NE(again.Out.find(Summary(3, 0, 0)), std::string::npos) << again.Out;
    for (const char* id : {"A", "B", "C"})
      EXPECT_TRUE(fs::exists(Log(std::string(id) + "/kvr/1/" + VillageManifestName))) << id;
  }
}

TEST(CliLanes, AHostIsTheSchemeHostNameAndPort) {
  EXPECT_EQ(HostOf("http://Game.Example.org/kvr/"), HostOf("http://game.example.org:80/b/"));
  EXPECT_EQ(HostOf("https://game.example.org/"), HostOf("https://game.example.org:443/"));
  EXPECT_NE(HostOf("http://game.example.org/"), HostOf("https://game.example.org/"));
  EXPECT_NE(HostOf("http://127.0.0.1:18461/"), HostOf("http://127.0.0.1:18462/"));
}

TEST(CliLanes, TheStatusLineHasAPartPerVillageAndTheLongestTimeLeft) {
  EXPECT_EQ(LanesStatusText({{"HN 1  request 3", -1},
                             {"KT 4  request 9 of about 20", 190},
                             {"XX 2  request 2 of about 9", 80}}),
            "HN 1  request 3 | KT 4  request 9 of about 20 | XX 2  request 2 of about 9  about 3 "
            "min left");
  EXPECT_EQ(LanesStatusText({{"HN 1  request 3", -1}}), "HN 1  request 3");
}

INSTANTIATE_TEST_SUITE_P(Archive, CliLanesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Complete" : "Plain"; });

}  // namespace
