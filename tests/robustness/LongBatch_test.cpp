// A batch of 300 jobs over three servers, driven by the tick: finished villages, villages
// that have not ended and a server whose robots.txt refuses the game. A stopped job leaves
// the rest of the batch waiting, so the user starts one more job, as the window allows, and
// the batch goes on at its end. Every finished village is whole, every refused one left
// nothing, the HTTP log holds every line, and memory does not grow with the jobs.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "EngineRig.h"
#include "RawServer.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "config/NVKResourceString.h"

namespace {

namespace fs = std::filesystem;

// AddressSanitizer keeps freed memory in quarantine, so resident memory says nothing of
// leaks there; its own leak check covers that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentMemoryMeansSomething = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ResidentMemoryMeansSomething = false;
#else
constexpr bool ResidentMemoryMeansSomething = true;
#endif
#else
constexpr bool ResidentMemoryMeansSomething = true;
#endif

constexpr int BatchLines = 270;
constexpr int NotEndedVid = 900;

// The peak resident memory of this process so far, in KiB.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// Village 5 of the fixture answered under every village number of `vids`.
void ServeVillages(TVillageServer& server, const std::vector<int>& vids) {
  server.ServeVillage();
  httplib::Client client("127.0.0.1", server.Port());
  for (const std::string& target : VillageRequestOrder()) {
    const size_t vid = target.find("vid=5");
    if (vid == std::string::npos) continue;
    const std::string body = client.Get(target.c_str())->body;
    for (int v : vids)
      server.Serve(target.substr(0, vid) + "vid=" + std::to_string(v) + target.substr(vid + 5),
                   body);
  }
}

size_t CountEnding(const std::vector<std::string>& lines, const std::string& tail) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.ends_with(tail); });
}

TEST(LongBatch, ThreeHundredJobsLeaveWholeVillagesAndAFullLogInBoundedMemory) {
  TVillageServer first, second, refusing;
  refusing.Serve("/robots.txt", "User-agent: *\nDisallow: /kvr/\n");
  std::atomic<int> jobsStarted{0};
  for (TVillageServer* server : {&first, &second, &refusing})
    server->OnRequest = [&](const std::string& target) {
      if (target == "/robots.txt") ++jobsStarted;
    };

  // Every ninth line stops its job: a village that has not ended, or the refusing server.
  std::string batch;
  std::vector<std::pair<std::string, int>> finished;  // server folder, village
  std::vector<int> firstVids, secondVids;
  int stops = 0;
  for (int i = 0; i < BatchLines; ++i) {
    const int vid = 1 + i;
    if (i % 9 == 8) {
      batch += ++stops % 2 ? "!GET T1," + std::to_string(NotEndedVid) + "\r\n"
                           : "t3," + std::to_string(vid) + "\r\nT3," + std::to_string(vid);
      batch += "\r\n";
    } else if (i % 2) {
      batch += "!get T2," + std::to_string(vid) + "\n";
      finished.push_back({"T2", vid});
      secondVids.push_back(vid);
    } else {
      batch += "T1, " + std::to_string(vid) + "\r\n";
      finished.push_back({"T1", vid});
      firstVids.push_back(vid);
    }
  }
  // The jobs that the user starts after each stop.
  for (int i = 0; i < stops; ++i) {
    finished.push_back({"T1", 1000 + i});
    firstVids.push_back(1000 + i);
  }
  ServeVillages(first, firstVids);
  ServeVillages(second, secondVids);
  first.Serve("/kvr/index.cgi?vid=" + std::to_string(NotEndedVid),
              SJ("<html><title>進行中</title><img src=\"./img/x.png\"></html>"));
  const size_t servingRequests = first.Requests().size() + second.Requests().size();

  TEngineRig rig;
  rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", first.Origin() + "/kvr/index.cgi") +
                      TProgramFolder::ServerSection("T2", second.Origin() + "/kvr/index.cgi") +
                      TProgramFolder::ServerSection("T3", refusing.Origin() + "/kvr/index.cgi"));
  rig.Create({rig.Folder.WriteFile("jobs.txt", batch)});

  long peakAfter30 = -1;
  std::vector<std::string> errors;
  int restarts = 0;
  for (;;) {
    while (rig.Engine.State().TimerEnabled) {
      std::string error = rig.Run(1);
      // Job 31 asks for its robots.txt when the first 30 have ended.
      if (peakAfter30 < 0 && jobsStarted > 30) peakAfter30 = PeakResidentKiB();
      if (!error.empty()) errors.push_back(error);
    }
    rig.Window.Events.clear();
    if (rig.Engine.BatchLines().empty() && restarts == stops) break;
    ASSERT_LT(restarts, stops) << "the batch stopped more often than it has stopping lines";
    rig.Start(1000 + restarts++);
  }
  const long peakAfter300 = PeakResidentKiB();

  EXPECT_EQ(jobsStarted, 300);
  EXPECT_EQ(errors, std::vector<std::string>(stops / 2 + stops % 2, SNotEndedVLog));
  EXPECT_EQ(std::count(rig.Window.Information.begin(), rig.Window.Information.end(), SRobotsDenied),
            stops / 2);
  EXPECT_EQ(rig.Window.Information.back(), SDownloadCompleted);

  // Every finished village whole; nothing of a refused or unfinished one.
  const std::string log = rig.Folder.LogDir();
  std::vector<std::string> expected;
  for (const char* server : {"T1", "T2"})
    for (const std::string& file : SavedVillageFiles())
      if (file.find("/kvr/5/") == std::string::npos)
        expected.push_back(std::string(server) + file.substr(2));
  std::vector<std::string> manifests;
  for (const auto& [server, vid] : finished) {
    for (const std::string& file : SavedVillageFiles())
      if (file.starts_with("T1/kvr/5/"))
        expected.push_back(server + "/kvr/" + std::to_string(vid) + "/" + file.substr(9));
    manifests.push_back(server + "/kvr/" + std::to_string(vid) + "/naveko-village.json");
  }
  std::vector<std::string> all = expected;
  all.insert(all.end(), manifests.begin(), manifests.end());
  all.push_back("index.html");
  std::sort(all.begin(), all.end());
  ASSERT_EQ(rig.Folder.LogFiles(), all);
  for (const std::string& file : expected) {
    std::string fixture = file.substr(file.find('/'));
    const size_t village = fixture.find('/', 5);
    if (fixture.starts_with("/kvr/") && std::isdigit(static_cast<unsigned char>(fixture[5])))
      fixture = "/kvr/5" + fixture.substr(village);
    ASSERT_EQ(ReadFileBytes(log + file), EngineData("saved/T1" + fixture)) << file;
  }
  EXPECT_FALSE(fs::exists(log + "T3"));

  // One log line for each request and each outcome.
  const std::vector<std::string>& lines = rig.Window.Log;
  const size_t requests = first.Requests().size() + second.Requests().size() +
                          refusing.Requests().size() - servingRequests;
  EXPECT_EQ(CountEnding(lines, SJ(" を取得します...")), requests);
  EXPECT_EQ(CountEnding(lines, SJ(" を取得しました。")), requests);
  EXPECT_EQ(CountEnding(lines, SJ(" に保存しました。")), expected.size());
  EXPECT_EQ(CountEnding(lines, SDownloadStopped), static_cast<size_t>(stops));
  EXPECT_EQ(lines.back(), SDownloadCompleted);

  std::cout << "peak resident memory after 30 jobs: " << peakAfter30
            << " KiB, after 300 jobs: " << peakAfter300 << " KiB\n";
  testing::Test::RecordProperty("PeakKiBAfter30Jobs", std::to_string(peakAfter30));
  testing::Test::RecordProperty("PeakKiBAfter300Jobs", std::to_string(peakAfter300));
  // The HTTP log of the run and the test's own lists take a few MiB; a leak of a page or a
  // connection per job would take far more.
  if (ResidentMemoryMeansSomething) {
    EXPECT_LT(peakAfter300 - peakAfter30, 32 * 1024);
  }
}

}  // namespace
