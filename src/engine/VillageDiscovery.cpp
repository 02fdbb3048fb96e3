/*
 * Reads a server's village list page by page and works out which villages it holds and which of
 * them are already saved. Start resets the state and arms the job's timer, and each tick that
 * completes the countdown runs one step. The first step reads robots.txt, later ones take pages
 * from a queue that the pages themselves extend, and a step that finds the queue empty finishes.
 */
#include "engine/VillageDiscovery.h"

#include <algorithm>

#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/DownloadJob.h"
#include "engine/DownloadStep.h"
#include "engine/JobPlan.h"
#include "engine/VillageList.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

int TDiscoveryResult::SavedWhole() const {
  return static_cast<int>(
      std::count_if(Villages.begin(), Villages.end(), [](const auto& v) { return v.SavedWhole; }));
}

std::string DiscoverySummary(const TDiscoveryResult& result) {
  // Filled in two passes: this text serves as the format of the next call, which puts in the saved
  // count.
  const std::string found = FormatS(SVillagesDiscovered, std::to_string(result.PagesRead),
                                    std::to_string(result.Villages.size()));
  return FormatS(found, std::to_string(result.SavedWhole()));
}

std::string VillageListURL(const TKVRServer& server) {
  return NormalizeURL(ServerQueryElements(server.URL, server.QueryVillageList));
}

TVillageDiscovery::TVillageDiscovery(TDownloadJob& job, TDownloadStep& step, TNVKHTTP& http,
                                     THTTPRobotsTxt& robots)
    : FJob(job), FStep(step), FHTTP(http), FRobotsTxt(robots) {}

void TVillageDiscovery::Start(const TKVRServer& server) {
  FResult = TDiscoveryResult();
  FResult.Server = server;
  FResult.ListURL = VillageListURL(server);
  FPending = {FResult.ListURL};
  // The first page counts as seen, so a link back to it does not queue it again.
  FPagesSeen = {FResult.ListURL};
  FVillagesSeen.clear();
  FRobotsRead = false;
  FOutcome = TJobOutcome(TJobOutcome::TKind::Stopped);
  FRunning = true;
  // Finish subtracts this from the client's counter: 10 now and 13 then make 3 requests.
  FFirstRequest = FHTTP.Traffic().Requests;
  PrepareClientForJob(FHTTP, FJob.Settings(), FResult.ListURL, server.FilterLayout);
  FJob.SetReady(false);
  FJob.SetCountdown(TDownloadJob::FirstCountdown);
  FJob.SetTimer(true);
}

void TVillageDiscovery::TimerDownloadIntervalTimer() {
  if (!FJob.CountDown()) return;
  try {
    Step();
  } catch (const EDownloadAborted&) {
    throw;  // the window runs on until the front end stops it
  } catch (const std::exception& e) {
    // FailWithoutVillage clears FRunning and sets its own outcome before it throws, and that
    // outcome must not be overwritten here.
    if (FRunning) FOutcome = {TJobOutcome::TKind::Failed, e.what(), FJob.State().CurrentURL};
    FRunning = false;
    throw;
  }
}

void TVillageDiscovery::Step() {
  if (!FRobotsRead) {
    const std::string robots = RobotsURL(FResult.ListURL);
    FJob.BeginStep(robots);
    FRobotsRead = true;
    if (!FStep.ReadRobotsTxtFor(robots, FResult.ListURL)) {
      FRunning = false;
      FOutcome = {TJobOutcome::TKind::Refused, SRobotsDenied, FResult.ListURL};
    }
    // This step's one request went to robots.txt, so the first list page waits for a later tick.
    return;
  }
  // A page that robots.txt refuses costs no request, so the loop moves on to the next within the
  // same step.
  while (!FPending.empty()) {
    const std::string url = FPending.front();
    FPending.pop_front();
    FJob.BeginStep(url);
    if (!FRobotsTxt.IsAllowed(url)) {
      FJob.AddHTTPLog(SSkipRobots, url);
      continue;
    }
    ReadPage(url);
    return;
  }
  Finish();
}

void TVillageDiscovery::ReadPage(const std::string& url) {
  FStep.RepaintBeforeRequest();
  const TVillageListPage page = ReadVillageList(FStep.FetchText(url), url, FResult.ListURL);
  ++FResult.PagesRead;
  // The village number decides identity: a village listed twice keeps the place and title of its
  // first appearance.
  for (const TListedVillage& village : page.Villages)
    if (FVillagesSeen.insert(village.Vid).second)
      FResult.Villages.push_back({village.Vid, village.Title, false});
  for (const std::string& further : page.Pages) {
    // The limit counts pages queued, not pages read, so refused pages use it up too.
    if (FPagesSeen.size() >= MaxListPages) break;
    if (FPagesSeen.insert(further).second) FPending.push_back(further);
  }
  // A wrong list query shows at once, not an interval later.
  if (FResult.Villages.empty() && FPending.empty()) FailWithoutVillage();
  // Needed even when the queue is empty, because Finish runs in a step of its own.
  FJob.SetTimer(true);
}

void TVillageDiscovery::FailWithoutVillage() {
  FRunning = false;
  FOutcome = {TJobOutcome::TKind::Failed, SNoVillageInList, FResult.ListURL};
  FJob.StopDownload(FOutcome);
  throw Exception(SNoVillageInList);
}

void TVillageDiscovery::Finish() {
  // Still possible here when robots.txt refused the pages that were left, since ReadPage then
  // never made its own check.
  if (FResult.Villages.empty()) FailWithoutVillage();
  FRunning = false;
  // These flags must be set before the summary below counts them.
  for (TDiscoveredVillage& village : FResult.Villages)
    village.SavedWhole = FJob.IsSavedWhole(FResult.Server, village.Vid);
  FResult.Requests = FHTTP.Traffic().Requests - FFirstRequest;
  // Set before the window is told, so that Found already answers true in DiscoveryEnded.
  FOutcome = TJobOutcome(TJobOutcome::TKind::Saved);
  FJob.SetReady(true);
  FJob.SetCountdown(FJob.Settings().DownloadInterval());
  FJob.Window().AddHTTPLog(DiscoverySummary(FResult));
  FJob.Window().DiscoveryEnded();
}
