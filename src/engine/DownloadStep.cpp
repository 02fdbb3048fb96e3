#include "engine/DownloadStep.h"

#include <cerrno>

#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/HTMLVLog.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

namespace {

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// A path that names a folder cannot take a file.
void RefuseFolder(const std::string& path) {
  if (path.back() == '/' || DirectoryExists(path))
    throw Exception(FormatS(SFCreateError, path, SysErrorMessage(EISDIR)));
}

}  // namespace

TDownloadStep::TDownloadStep(TDownloadJob& job, TNVKHTTP& http, THTTPRobotsTxt& robots,
                             std::function<void()> onJobEnd)
    : FJob(job), FHTTP(http), FRobotsTxt(robots), FOnJobEnd(std::move(onJobEnd)) {}

void TDownloadStep::TimerDownloadIntervalTimer() {
  int n = FJob.State().Countdown;
  if (n > 0) {
    --n;
    FJob.SetCountdown(n);
    FJob.Window().Repaint(TMainControl::EditInterval);
  }
  if (n == 0) {
    FJob.SetTimer(false);
    DownloadStep();
  }
}

void TDownloadStep::DownloadStep() {
  // Entries that need no request are worked through here, within the same tick.
  for (;;) {
    if (FJob.Plan().Queue().empty()) {
      FJob.PlanNextTask();
      if (FJob.Plan().Task() == TTask::Done) {
        FJob.CompleteVillage();
        FJob.Window().JobCompleted();
        FOnJobEnd();
        return;
      }
    }
    const TQueueKind kind = FJob.TakeNextURL().Kind;
    if (FJob.State().CurrentURL.empty()) {
      FJob.Window().AddHTTPLog(SEmptyURL);
      continue;
    }
    bool requested = kind == TQueueKind::Robots ? RobotsTxtStep()
                     : kind == TQueueKind::VLog ? VLogPageStep()
                                                : AssetStep();
    if (requested) return;
  }
}

void TDownloadStep::RepaintBeforeRequest() {
  FJob.Window().Repaint(TMainControl::REditDownloadList);
  FJob.Window().Repaint(TMainControl::EditDownloadingURL);
}

bool TDownloadStep::FetchOrStop(const std::function<void()>& fetch, bool errorStatusStops) {
  try {
    fetch();
    FHTTP.Disconnect();
    return true;
  } catch (const EIdHTTPProtocolException&) {
    if (!errorStatusStops) return false;
    FJob.StopDownload();
    throw;
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (...) {
    FJob.StopDownload();
    throw;
  }
}

bool TDownloadStep::RobotsTxtStep() {
  const std::string url = FJob.State().CurrentURL;
  FJob.AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  // No robots.txt (an error status): the rules already held stay in force.
  FetchOrStop([&] { FRobotsTxt.Parse(FHTTP.GetText(url)); }, false);
  FJob.AddHTTPLog(SGot, url);
  FJob.MarkFetched();
  if (FRobotsTxt.IsAllowed(FJob.Plan().VillageURL())) {
    FJob.SetTimer(true);
  } else {
    FJob.StopDownload();
    FJob.Window().ShowInformation(SRobotsDenied);
  }
  return true;
}

bool TDownloadStep::VLogPageStep() {
  RepaintBeforeRequest();
  ProcessVLogPage();
  if (!FJob.Ready()) FJob.SetTimer(true);
  return true;
}

bool TDownloadStep::AssetStep() {
  const std::string url = FJob.State().CurrentURL;
  TLocalPath local = FJob.LocalAssetPath(url);
  if (!local.Inside) {
    FJob.AddHTTPLog(SSkipOutside, url);
    return false;
  }
  ForceDirectories(FolderOf(local.Path));
  const std::string fileName = LocalFileName(local.Path);
  if (FileExists(local.Path)) {
    FJob.VillageRecord().Add(url, local.Path);
    FJob.AddHTTPLog(SSkipExisting, fileName);
    return false;
  }
  if (!FRobotsTxt.IsAllowed(url)) {
    FJob.AddHTTPLog(SSkipRobots, url);
    return false;
  }
  RefuseFolder(local.Path);
  // The asset is fetched under a temporary name and renamed when complete, so a file at
  // the final name always holds a whole fetch.
  FJob.VillageRecord().BeforeWrite();
  TAtomicFile file(local.Path);
  FJob.AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  FetchOrStop([&] { FHTTP.GetFile(url, file.Stream()); });
  FJob.AddHTTPLog(SGot, fileName);
  FJob.AddHTTPLog(SSaved, local.Path);
  FJob.MarkFetched();
  file.Commit();
  FJob.VillageRecord().Add(url, local.Path);
  FJob.SetTimer(true);
  return true;
}

void TDownloadStep::ProcessVLogPage() {
  const std::string path = FJob.GetVLogLocalPath();
  const std::string url = FJob.State().CurrentURL;
  if (!FRobotsTxt.IsAllowed(url)) {
    FJob.StopDownload();
    FJob.Window().ShowInformation(SRobotsDenied);
    return;
  }
  FJob.AddHTTPLog(SGetting, url);
  THTMLVLog page;
  FetchOrStop([&] { page = THTMLVLog(FHTTP.GetText(url)); });
  FJob.AddHTTPLog(SGot, url);
  FJob.MarkFetched();
  FJob.Window().Repaint(TMainControl::EditDownloadingURL);
  TJobPlan& plan = FJob.Plan();
  if (plan.Task() == TTask::EndPage && !page.IsEnded()) {
    FJob.StopDownload();
    throw ENotEndedVLog();
  }

  plan.Append(page.GetAssetList(plan.BaseURL(), [this](const std::string& asset) {
    const TLocalPath local = FJob.LocalAssetPath(asset);
    const bool saved = local.Inside && FileExists(local.Path);
    if (saved) FJob.VillageRecord().Add(asset, local.Path);
    return saved;
  }));
  if (plan.Task() == TTask::EndPage) {
    FJob.SetVTitle(page.Title());
    plan.SetLastTurn(page.FindLastTurn());
  }
  if (plan.Task() == TTask::Days && plan.PageNo() == 1) plan.SetLastPage(page.FindLastPage());

  page.RewriteLinks();
  ForceDirectories(FolderOf(path));
  RefuseFolder(path);
  FJob.VillageRecord().BeforeWrite();
  page.SaveToFile(path);
  FJob.VillageRecord().Add(url, path);
  FJob.AddHTTPLog(SSaved, path);
}
