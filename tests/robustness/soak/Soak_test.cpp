// The soak: a batch of 3 x 6 villages on three hosts, run with --jobs 3 --resume on the
// driven clock while one host fails answers and the program is killed with SIGKILL at
// seeded points, run again until it ends with 0. Nothing may be lost or fetched twice: every
// village verifies and equals the one a clean serial run saved, no host ever sees two
// requests closer than the interval, a rerun asks only for what no earlier run saved (and
// robots.txt and the end pages), and no temporary file is left.
// NAVEKO_SOAK_SEED=N repeats the soak of seed N.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "CliTestSupport.h"
#include "SoakHost.h"
#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr int Interval = 10;  // seconds; the program's least
constexpr size_t Hosts = 3;
constexpr int VillagesPerHost = 6;
// A soak that has not ended by then has lost its way.
constexpr int MostRuns = 25;

std::uint64_t SoakSeed() {
  if (const char* seed = std::getenv("NAVEKO_SOAK_SEED")) return std::strtoull(seed, nullptr, 10);
  return std::random_device()();
}

std::string HostID(size_t host) { return "S" + std::to_string(host + 1); }

struct TVillage {
  size_t Host;
  int Vid;
};

// In the batch file's order: the hosts take turns, so that three villages can run at once.
std::vector<TVillage> Villages() {
  std::vector<TVillage> villages;
  for (int i = 1; i <= VillagesPerHost; ++i)
    for (size_t host = 0; host < Hosts; ++host)
      villages.push_back({host, static_cast<int>(host) * 10 + i});
  return villages;
}

std::vector<int> VidsOf(size_t host) {
  std::vector<int> vids;
  for (const TVillage& village : Villages())
    if (village.Host == host) vids.push_back(village.Vid);
  return vids;
}

// A program folder with the soak's settings and batch file, on the hosts given.
class TSoakProgram {
 public:
  explicit TSoakProgram(const std::vector<int>& ports) {
    fs::copy_file(NAVEKO_CLI_DRIVEN, Program.Path() / "naveko-cli-driven");
    std::string ini = "[Grobal]\r\nVersion=1\r\nLogPath=\"" + Log().string() +
                      "/\"\r\nDownloadInterval=" + std::to_string(Interval) + "\r\n";
    for (size_t host = 0; host < Hosts; ++host)
      ini += "[Server_" + HostID(host) + "]\r\nServerName=\"Soak host " + HostID(host) +
             "\"\r\nURL=\"http://127.0.0.1:" + std::to_string(ports[host]) + "/kvr/\"\r\n";
    WriteFile(Program.Path() / "naveko.ini", ini);
    std::string jobs;
    for (const TVillage& village : Villages())
      jobs += HostID(village.Host) + "," + std::to_string(village.Vid) + "\r\n";
    WriteFile(Jobs(), jobs);
  }

  fs::path Log() const { return Program.Path() / "log"; }
  fs::path Jobs() const { return Program.Path() / "jobs.txt"; }
  fs::path VillageFolder(const TVillage& village) const {
    return Log() / HostID(village.Host) / "kvr" / std::to_string(village.Vid);
  }
  bool Complete(const TVillage& village) const {
    return fs::exists(VillageFolder(village) / VillageManifestName);
  }

  // The program's exit status and its output. With a clock file named, the driven clock
  // publishes its time there, and the kill switch knows the program while it runs.
  int Run(const std::vector<std::string>& args, std::string& output, const fs::path& clock = {},
          TSoakKillSwitch* killSwitch = nullptr) {
    std::vector<std::string> argv = {(Program.Path() / "naveko-cli-driven").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()};
    if (!clock.empty()) env.push_back("NAVEKO_DRIVEN_CLOCK=" + clock.string());
    TChildProcess cli(argv, {.Env = env});
    if (killSwitch) killSwitch->SetProcess(cli.Pid());
    const int status = cli.Wait();
    if (killSwitch) killSwitch->SetProcess(0);
    output = cli.Out() + cli.Err();
    return status;
  }

 private:
  TTempFolder Program, Runtime;
};

// The requests of one host in one run that came sooner than the interval after the one
// before, or with no time of the clock.
std::vector<std::string> TooClose(const std::vector<TSoakRequest>& log) {
  std::vector<std::string> found;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].Stamp < 0)
      found.push_back(log[i].Target + " came with no time of the driven clock");
    else if (i > 0 && log[i].Stamp - log[i - 1].Stamp < Interval * 1000)
      found.push_back(log[i].Target + " " + std::to_string(log[i].Stamp - log[i - 1].Stamp) +
                      " ms after " + log[i - 1].Target);
  }
  return found;
}

// The village that holds the answer to target, asked for by the job of village job: a
// style sheet waits for its job's final pass in that village's keeping, so the job of
// another village fetches it again; any other answer serves the host's every village.
int Owner(const std::string& target, int job) { return target.ends_with(".css") ? job : 0; }

// The files whose bytes hold the time of their writing: the library's index page and the
// WARC files.
bool HoldsTime(const std::string& file) {
  return file == "index.html" || file.ends_with(".warc.gz");
}

// A manifest with the times of its job left out, and so the digest of its WARC file, whose
// records carry their dates. Its files in the order of their paths: a job run again lists
// first what it found saved already.
std::string TimelessManifest(const fs::path& file) {
  TVillageManifest manifest = ManifestFromJSON(ReadFile(file));
  manifest.StartedAt.clear();
  manifest.EndedAt.clear();
  for (TManifestFile& listed : manifest.Files)
    if (HoldsTime(listed.Path)) listed.Size = 0, listed.SHA256.clear();
  std::sort(manifest.Files.begin(), manifest.Files.end(),
            [](const TManifestFile& a, const TManifestFile& b) { return a.Path < b.Path; });
  return ManifestToJSON(manifest);
}

// What the soak met, for its report.
struct TFigures {
  int Runs = 0, Kills = 0, KillsMidBody = 0, Unavailable = 0, Stalled = 0, Cut = 0, NotFound = 0;
  long long CleanRequests = 0, Requests = 0, ResumedSaved = 0;
};

// The hosts, the clean serial run and the soak's runs, with what the runs' answers saved.
class TSoak {
 public:
  explicit TSoak(std::uint64_t seed) : FSeed(seed), FDraw(seed) {
    FHostile = FDraw() % Hosts;
    FMissing = SoakImages()[FDraw() % SoakImages().size()];
    std::vector<int> ports;
    for (size_t host = 0; host < Hosts; ++host) {
      FHosts.push_back(std::make_unique<TSoakHost>(host, VidsOf(host), FData.Path() / HostID(host),
                                                   host == FHostile ? FMissing : "", FKillSwitch));
      ports.push_back(FHosts.back()->Port());
    }
    FClean = std::make_unique<TSoakProgram>(ports);
    FSoak = std::make_unique<TSoakProgram>(ports);
  }

  // The archive that the soak must leave, from a serial batch that meets no fault.
  void RunClean() {
    std::string output;
    const fs::path clock = FClocks.Path() / "clean";
    BeginRun(clock);
    ASSERT_EQ(FClean->Run({"batch", FClean->Jobs().string()}, output, clock), 0) << output;
    const std::vector<std::vector<TSoakRequest>> logs = BeginRun("");
    CheckIntervals(logs, "the clean run");
    for (size_t host = 0; host < Hosts; ++host) {
      FCleanRequests[host] = static_cast<long long>(logs[host].size());
      FFigures.CleanRequests += FCleanRequests[host];
    }
  }

  // The batch run again, killed at seeded points while they last, until it ends with 0.
  void RunUntilDone() {
    FHosts[FHostile]->SetHostile(FSeed);
    int killsLeft = 3 + static_cast<int>(FDraw() % 3);
    for (int status = -1; status != 0;) {
      ASSERT_LT(FFigures.Runs, MostRuns) << "the batch never ended with 0";
      const int run = ++FFigures.Runs;
      if (killsLeft > 0)
        ArmKill();
      else
        FKillSwitch.Disarm();
      std::string output;
      status = RunSoak(run, output);
      std::cout << "run " << run << ": exit status " << status << "\n";
      if (FKillSwitch.Fired()) {
        ASSERT_EQ(status, 128 + SIGKILL) << output;
        ++FFigures.Kills;
        FFigures.KillsMidBody += FArmedMidBody;
        --killsLeft;
      } else {
        // A village that met a fault has failed; the others are saved.
        ASSERT_TRUE(status == 0 || status == 1)
            << "run " << run << ": exit status " << status << "\n"
            << output;
      }
    }
  }

  // Every village verifies and equals the clean run's; nothing temporary is left.
  void CheckArchive() {
    for (const TVillage& village : Villages()) {
      std::string output;
      EXPECT_EQ(FSoak->Run({"verify", HostID(village.Host), std::to_string(village.Vid)}, output),
                0)
          << output;
    }
    const fs::path clean = FClean->Log(), soak = FSoak->Log();
    const std::vector<std::string> files = ListFiles(clean);
    for (const std::string& file : ListFiles(soak))
      EXPECT_EQ(file.find(AtomicTempSuffix), std::string::npos) << file;
    ASSERT_EQ(ListFiles(soak), files);
    for (const std::string& file : files) {
      if (HoldsTime(file)) continue;
      if (file.ends_with(VillageManifestName))
        EXPECT_EQ(TimelessManifest(soak / file), TimelessManifest(clean / file)) << file;
      else
        EXPECT_EQ(ReadFile(soak / file), ReadFile(clean / file)) << file;
    }
  }

  std::string Report() const {
    const TFigures& f = FFigures;
    std::ostringstream out;
    out << "soak seed " << FSeed << ": hostile host " << HostID(FHostile) << " (404 for "
        << FMissing << "); " << f.Runs << " runs, " << f.Kills << " kills (" << f.KillsMidBody
        << " in mid-body); faults met: " << f.Unavailable << " 503s, " << f.Stalled
        << " stalled answers, " << f.Cut << " bodies cut short, " << f.NotFound
        << " 404s; requests: " << f.Requests << " (the clean serial run " << f.CleanRequests
        << "); requests saved by resuming: " << f.ResumedSaved;
    return out.str();
  }

 private:
  std::vector<std::vector<TSoakRequest>> BeginRun(const fs::path& clock) {
    std::vector<std::vector<TSoakRequest>> logs;
    for (auto& host : FHosts) logs.push_back(host->BeginRun(clock));
    FKillSwitch.SetClockFile(clock);
    return logs;
  }

  // At a request still to come, as far as the clean run tells: the hosts with more left to
  // fetch are the likelier.
  void ArmKill() {
    std::vector<long long> left(Hosts);
    long long total = 0;
    for (size_t host = 0; host < Hosts; ++host)
      total += left[host] = std::max(1LL, FCleanRequests[host] - FSavedOnHost[host]);
    long long at = static_cast<long long>(FDraw() % total);
    size_t host = 0;
    while (at >= left[host]) at -= left[host++];
    const int request = 1 + static_cast<int>(at);
    const bool midBody = FDraw() % 2 == 0;
    FKillSwitch.Arm(host, request, midBody);
    std::cout << "run " << FFigures.Runs << ": the kill at request " << request << " of "
              << HostID(host) << (midBody ? ", in mid-body" : ", before its answer") << "\n";
    FArmedMidBody = midBody;
  }

  int RunSoak(int run, std::string& output) {
    std::set<std::pair<size_t, int>> complete;
    for (const TVillage& village : Villages())
      if (FSoak->Complete(village)) complete.insert({village.Host, village.Vid});
    // The pages that earlier runs saved of villages not yet whole: this run needs them not.
    for (const auto& [host, owner, target] : FSaved)
      if (TargetVid(target) > 0 && !IsEndPage(target) && !complete.count({host, TargetVid(target)}))
        ++FFigures.ResumedSaved;

    const fs::path clock = FClocks.Path() / ("run" + std::to_string(run));
    BeginRun(clock);
    const int status = FSoak->Run({"batch", FSoak->Jobs().string(), "--jobs", "3", "--resume"},
                                  output, clock, &FKillSwitch);
    const std::vector<std::vector<TSoakRequest>> logs = BeginRun("");
    CheckIntervals(logs, "run " + std::to_string(run));
    // Only robots.txt and the end pages of the villages not yet whole come again.
    std::vector<std::string> askedAgain;
    for (size_t host = 0; host < Hosts; ++host) {
      int job = 0;  // the village whose job asks: a host runs one at a time
      for (const TSoakRequest& request : logs[host]) {
        const int vid = TargetVid(request.Target);
        const bool robots = request.Target == "/robots.txt";
        if (robots || IsEndPage(request.Target)) job = robots ? 0 : vid;
        const TSaved answer{host, Owner(request.Target, job), request.Target};
        if (complete.count({host, vid}) ||
            (!robots && !IsEndPage(request.Target) && FSaved.count(answer)))
          askedAgain.push_back(HostID(host) + " " + request.Target);
        if (request.Saved && FSaved.insert(answer).second) ++FSavedOnHost[host];
        ++FFigures.Requests;
        FFigures.Unavailable += request.Fault == TSoakFault::Unavailable;
        FFigures.Stalled += request.Fault == TSoakFault::Stalled;
        FFigures.Cut += request.Fault == TSoakFault::CutMidBody;
        FFigures.NotFound += request.Status == 404;
      }
    }
    EXPECT_EQ(askedAgain, std::vector<std::string>{})
        << "run " << run << " asked again for what an earlier run saved";
    return status;
  }

  static void CheckIntervals(const std::vector<std::vector<TSoakRequest>>& logs,
                             const std::string& run) {
    for (size_t host = 0; host < Hosts; ++host)
      EXPECT_EQ(TooClose(logs[host]), std::vector<std::string>{}) << run << ", " << HostID(host);
  }

  const std::uint64_t FSeed;
  std::mt19937_64 FDraw;
  size_t FHostile = 0;
  std::string FMissing;
  TTempFolder FData, FClocks;
  TSoakKillSwitch FKillSwitch;
  std::vector<std::unique_ptr<TSoakHost>> FHosts;
  std::unique_ptr<TSoakProgram> FClean, FSoak;
  std::vector<long long> FCleanRequests = std::vector<long long>(Hosts);
  // What an answer of an earlier run saved: the host, the village that holds it (Owner) and
  // the target.
  using TSaved = std::tuple<size_t, int, std::string>;
  std::set<TSaved> FSaved;
  std::vector<long long> FSavedOnHost = std::vector<long long>(Hosts);
  TFigures FFigures;
  bool FArmedMidBody = false;
};

TEST(Soak, AKilledAndFailedBatchRunAgainEndsAsACleanSerialRunWithNothingFetchedTwice) {
  const std::uint64_t seed = SoakSeed();
  SCOPED_TRACE("soak seed " + std::to_string(seed) + " (NAVEKO_SOAK_SEED repeats it)");
  TSoak soak(seed);
  ASSERT_NO_FATAL_FAILURE(soak.RunClean());
  // The report comes out whatever stops the soak.
  struct TReport {
    const TSoak& Soak;
    ~TReport() { std::cout << Soak.Report() << std::endl; }
  } report{soak};
  ASSERT_NO_FATAL_FAILURE(soak.RunUntilDone());
  soak.CheckArchive();
}

}  // namespace
