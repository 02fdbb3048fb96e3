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

  // The program's exit status; the kill switch knows the program while it runs.
  int Run(const std::vector<std::string>& args, const fs::path& clock, TSoakKillSwitch& killSwitch,
          std::string& output) {
    std::vector<std::string> argv = {(Program.Path() / "naveko-cli-driven").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess cli(argv, {.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string(),
                                     "NAVEKO_DRIVEN_CLOCK=" + clock.string()}});
    killSwitch.SetProcess(cli.Pid());
    const int status = cli.Wait();
    killSwitch.SetProcess(0);
    output = cli.Out() + cli.Err();
    return status;
  }

  int Verify(const TVillage& village, std::string& output) {
    TChildProcess cli({(Program.Path() / "naveko-cli-driven").string(), "verify",
                       HostID(village.Host), std::to_string(village.Vid)},
                      {.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
    const int status = cli.Wait();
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
  int Runs = 0, Kills = 0, Unavailable = 0, Stalled = 0, Cut = 0, NotFound = 0;
  long long CleanRequests = 0, Requests = 0, ResumedSaved = 0;
  std::string Text(std::uint64_t seed, size_t hostile, const std::string& missing) const {
    std::ostringstream out;
    out << "soak seed " << seed << ": hostile host " << HostID(hostile) << " (404 for " << missing
        << "); " << Runs << " runs, " << Kills << " kills; faults met: " << Unavailable << " 503s, "
        << Stalled << " stalled answers, " << Cut << " bodies cut short, " << NotFound
        << " 404s; requests: " << Requests << " (the clean serial run " << CleanRequests
        << "); requests saved by resuming: " << ResumedSaved;
    return out.str();
  }
};

TEST(Soak, AKilledAndFailedBatchRunAgainEndsAsACleanSerialRunWithNothingFetchedTwice) {
  const std::uint64_t seed = SoakSeed();
  SCOPED_TRACE("soak seed " + std::to_string(seed) + " (NAVEKO_SOAK_SEED repeats it)");
  std::mt19937_64 draw(seed);
  const size_t hostile = draw() % Hosts;
  const std::string missing = SoakImages()[draw() % SoakImages().size()];

  TTempFolder data, clocks;
  TSoakKillSwitch killSwitch;
  std::vector<std::unique_ptr<TSoakHost>> hosts;
  std::vector<int> ports;
  for (size_t host = 0; host < Hosts; ++host) {
    hosts.push_back(std::make_unique<TSoakHost>(host, VidsOf(host), data.Path() / HostID(host),
                                                host == hostile ? missing : "", killSwitch));
    ports.push_back(hosts.back()->Port());
  }
  TFigures figures;
  auto checkIntervals = [&](const std::vector<std::vector<TSoakRequest>>& logs, int run) {
    for (size_t host = 0; host < Hosts; ++host)
      EXPECT_EQ(TooClose(logs[host]), std::vector<std::string>{})
          << "run " << run << ", host " << HostID(host);
  };
  auto beginRun = [&](const fs::path& clock) {
    std::vector<std::vector<TSoakRequest>> logs;
    for (auto& host : hosts) logs.push_back(host->BeginRun(clock));
    return logs;
  };

  // The clean serial run, whose archive the soak must leave.
  TSoakProgram clean(ports);
  std::vector<long long> cleanRequests(Hosts);
  {
    std::string output;
    beginRun(clocks.Path() / "clean");
    ASSERT_EQ(
        clean.Run({"batch", clean.Jobs().string()}, clocks.Path() / "clean", killSwitch, output), 0)
        << output;
    const std::vector<std::vector<TSoakRequest>> logs = beginRun("");
    checkIntervals(logs, 0);
    for (size_t host = 0; host < Hosts; ++host) {
      cleanRequests[host] = static_cast<long long>(logs[host].size());
      figures.CleanRequests += cleanRequests[host];
    }
  }

  for (size_t host = 0; host < Hosts; ++host)
    hosts[host]->SetHostile(host == hostile ? std::optional(seed) : std::nullopt);
  TSoakProgram soak(ports);
  std::set<std::pair<size_t, std::string>> saved;  // by an earlier answer of the soak
  std::vector<long long> savedOnHost(Hosts);
  int killsLeft = 3 + static_cast<int>(draw() % 3);
  int status = -1;
  std::string output;
  while (status != 0) {
    ASSERT_LT(figures.Runs, MostRuns) << "the batch never ended with 0\n" << output;
    ++figures.Runs;
    if (killsLeft > 0) {
      const size_t host = draw() % Hosts;
      const long long left = std::max(1LL, cleanRequests[host] - savedOnHost[host]);
      const int request = 1 + static_cast<int>(draw() % left);
      const bool midBody = draw() % 2 == 0;
      killSwitch.Arm(host, request, midBody);
    } else {
      killSwitch.Disarm();
    }
    // The pages that earlier runs saved of villages not yet whole: a rerun needs them not.
    for (const auto& [host, target] : saved)
      if (TargetVid(target) > 0 && !IsEndPage(target) && !soak.Complete({host, TargetVid(target)}))
        ++figures.ResumedSaved;

    const fs::path clock = clocks.Path() / ("run" + std::to_string(figures.Runs));
    beginRun(clock);
    status = soak.Run({"batch", soak.Jobs().string(), "--jobs", "3", "--resume"}, clock, killSwitch,
                      output);
    const std::vector<std::vector<TSoakRequest>> logs = beginRun("");
    checkIntervals(logs, figures.Runs);
    std::vector<std::string> askedAgain;
    for (size_t host = 0; host < Hosts; ++host) {
      for (const TSoakRequest& request : logs[host]) {
        ++figures.Requests;
        figures.Unavailable += request.Fault == TSoakFault::Unavailable;
        figures.Stalled += request.Fault == TSoakFault::Stalled;
        figures.Cut += request.Fault == TSoakFault::CutMidBody;
        figures.NotFound += request.Status == 404;
        if (request.Target != "/robots.txt" && !IsEndPage(request.Target) &&
            saved.count({host, request.Target}))
          askedAgain.push_back(HostID(host) + " " + request.Target);
        if (request.Saved && saved.insert({host, request.Target}).second) ++savedOnHost[host];
      }
    }
    EXPECT_EQ(askedAgain, std::vector<std::string>{})
        << "run " << figures.Runs << " asked again for what an earlier answer saved";
    if (killSwitch.Fired()) {
      ASSERT_EQ(status, 128 + SIGKILL) << output;
      ++figures.Kills;
      --killsLeft;
    } else {
      // A village that met a fault has failed; the others are saved.
      ASSERT_TRUE(status == 0 || status == 1) << "exit status " << status << "\n" << output;
    }
  }
  std::cout << figures.Text(seed, hostile, missing) << std::endl;

  for (const TVillage& village : Villages()) {
    EXPECT_EQ(soak.Verify(village, output), 0) << output;
  }
  const std::vector<std::string> files = ListFiles(clean.Log());
  ASSERT_EQ(ListFiles(soak.Log()), files);
  for (const std::string& file : files) {
    if (HoldsTime(file)) continue;
    if (file.ends_with(VillageManifestName))
      EXPECT_EQ(TimelessManifest(soak.Log() / file), TimelessManifest(clean.Log() / file)) << file;
    else
      EXPECT_EQ(ReadFile(soak.Log() / file), ReadFile(clean.Log() / file)) << file;
  }
  for (const std::string& file : ListFiles(soak.Log()))
    EXPECT_EQ(file.find(AtomicTempSuffix), std::string::npos) << file;
}

}  // namespace
