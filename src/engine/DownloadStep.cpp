/*
 * Works a download job forward by one request per timer tick. When the countdown ends, a step
 * takes queue entries until one of them ends the tick or the plan is done. An entry goes to the
 * robots.txt, page or asset handler; false from a handler means that the next entry follows at
 * once. Pages and style sheets append what they name to the same queue, so the work grows as it is
 * done. The plan, journal, completion and village record are all reached through FJob, and
 * FRobotsTxt holds the rules that pages and assets are checked against.
 */
#include "engine/DownloadStep.h"

#include <cerrno>

#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/EngineContract.h"
#include "engine/HTMLVLog.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

namespace {

// "a/b/c.png" gives "a/b"; a path without a slash comes back whole, because npos as a length takes
// everything.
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
  if (FJob.CountDown()) DownloadStep();
}

void TDownloadStep::DownloadStep() {
  // Entries that need no request are worked through here, within the same tick.
  for (;;) {
    // The next task is planned only once the queue is drained, so whatever a page or sheet
    // appended is dealt with first.
    if (FJob.Plan().Queue().empty()) {
      FJob.PlanNextTask();
      if (FJob.Plan().Task() == TTask::Done) {
        const bool complete = FJob.Settings().CompleteArchive;
        if (complete)
          for (const std::string& line : FJob.Completion().Finish(
                   [this] { return FJob.StopAsked(); },
                   [this](const std::string& path) { FJob.Journal().Rewritten(path); }))
            FJob.Window().AddHTTPLog(line);
        FJob.CompleteVillage();
        if (complete)
          FJob.Window().AddHTTPLog(FormatS(SVillageSavedIn, FJob.VillageRecord().VillageFolder()));
        FJob.EndJob({TJobOutcome::TKind::Saved});
        // Comes last, so the callback finds the job already ended and nothing of this step runs
        // after it.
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
                                                : AssetStep(kind);
    if (requested) return;
  }
}

void TDownloadStep::RefusedByRobotsTxt(const std::string& url) {
  // The job is stopped before the box is shown, because the box returns only when the user has
  // closed it.
  FJob.StopDownload({TJobOutcome::TKind::Refused, SRobotsDenied, url});
  FJob.Window().ShowInformation(SRobotsDenied);
}

void TDownloadStep::RepaintBeforeRequest() {
  FJob.Window().Repaint(TMainControl::REditDownloadList);
  FJob.Window().Repaint(TMainControl::EditDownloadingURL);
}

// Without passOver every error status stops the job. The disconnect here follows a successful
// fetch only; the bare throws pass on the original exception with its type.
bool TDownloadStep::FetchOrStop(
    const std::function<void()>& fetch,
    const std::function<bool(const EIdHTTPProtocolException&)>& passOver) {
  try {
    fetch();
    FHTTP.Disconnect();
    return true;
  } catch (const EIdHTTPProtocolException& e) {
    if (passOver && passOver(e)) return false;
    FJob.StopDownload(FJob.FailedHere(e.what()));
    throw;
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (const std::exception& e) {
    FJob.StopDownload(FJob.FailedHere(e.what()));
    throw;
  }
}

// Parsing happens inside the guarded fetch: an error status throws before Parse is reached, which
// is why the held rules survive, and a failure in parsing stops the job like a failed request.
bool TDownloadStep::ReadRobotsTxtFor(const std::string& robotsURL, const std::string& target) {
  FJob.AddHTTPLog(SGetting, robotsURL);
  RepaintBeforeRequest();
  // No robots.txt (an error status): the rules already held stay in force.
  FetchOrStop([&] { FRobotsTxt.Parse(FHTTP.GetText(robotsURL)); },
              [](const EIdHTTPProtocolException&) { return true; });
  FJob.AddHTTPLog(SGot, robotsURL);
  FJob.MarkFetched();
  if (FRobotsTxt.IsAllowed(target)) {
    FJob.SetTimer(true);
    return true;
  }
  RefusedByRobotsTxt(target);
  return false;
}

std::string TDownloadStep::FetchText(const std::string& url) {
  FJob.AddHTTPLog(SGetting, url);
  std::string text;
  FetchOrStop([&] { text = FHTTP.GetText(url); });
  FJob.AddHTTPLog(SGot, url);
  FJob.MarkFetched();
  FJob.Window().Repaint(TMainControl::EditDownloadingURL);
  return text;
}

bool TDownloadStep::RobotsTxtStep() {
  // The result can be dropped: a refusal has already stopped the job, and the tick ends either
  // way.
  ReadRobotsTxtFor(FJob.State().CurrentURL, FJob.Plan().VillageURL());
  return true;
}

bool TDownloadStep::VLogPageStep() {
  if (ResumedPage()) return false;
  RepaintBeforeRequest();
  ProcessVLogPage();
  // A robots.txt refusal returns normally with the job stopped, and the timer must then stay off.
  // True is still returned, so that no further entry is taken from the stopped job.
  if (!FJob.Ready()) FJob.SetTimer(true);
  return true;
}

// Repeats the skip tests of the page and asset steps without changing anything; a skip added there
// needs its counterpart here or the count drifts.
int TDownloadStep::QueuedRequests() const {
  int count = 0;
  for (const TQueueEntry& entry : FJob.Plan().Queue()) {
    if (entry.URL.empty()) continue;
    if (entry.Kind == TQueueKind::Robots || entry.Kind == TQueueKind::VLog) {
      if (!FJob.Journal().Earlier(entry.URL)) ++count;
      continue;
    }
    if (FJob.Completion().IsMissing(entry.URL) || FJob.Journal().MissingEarlier(entry.URL))
      continue;
    const TLocalPath local = FJob.LocalAssetPath(entry.URL);
    if (local.Inside && !FJob.IsFileSaved(local.Path) && FRobotsTxt.IsAllowed(entry.URL)) ++count;
  }
  return count;
}

bool TDownloadStep::AssetStep(TQueueKind kind) {
  const std::string url = FJob.State().CurrentURL;
  // The server said it has no such file: once is enough for a job.
  if (FJob.Completion().IsMissing(url)) return false;
  // Passed on to Completion just as a fresh 404 is further down, so this job knows of the gap
  // without asking the server again.
  if (FJob.Journal().MissingEarlier(url)) {
    FJob.Completion().AssetMissing(url);
    return false;
  }
  const TJournalStep* earlier = FJob.Journal().Earlier(url);
  TLocalPath local = FJob.LocalAssetPath(url);
  if (!local.Inside) {
    FJob.AddHTTPLog(SSkipOutside, url);
    return false;
  }
  ForceDirectories(FolderOf(local.Path));
  const std::string fileName = LocalFileName(local.Path);
  const bool complete = FJob.Settings().CompleteArchive;
  // A style sheet of a complete archive names images and sheets of its own.
  const bool styleSheet = complete && kind == TQueueKind::CSS;
  const auto isSaved = [this](const std::string& asset) { return FJob.IsAssetSaved(asset); };
  // Tested before robots.txt, since a file already on disk needs no request. A style sheet still
  // has to yield the assets it names: from the journal if the earlier job recorded them, otherwise
  // from the sheet itself.
  if (FJob.IsFileSaved(local.Path)) {
    FJob.VillageRecord().Add(url, local.Path);
    FJob.AddHTTPLog(SSkipExisting, fileName);
    if (styleSheet && earlier && earlier->Kind == TJournalKind::StyleSheet)
      ResumeStep(*earlier, FJob.Completion().SheetMet(local.Path));
    else if (styleSheet)
      FJob.Plan().Append(FJob.Completion().StyleSheetFound(local.Path, url, isSaved));
    return false;
  }
  if (!FRobotsTxt.IsAllowed(url)) {
    FJob.AddHTTPLog(SSkipRobots, url);
    return false;
  }
  RefuseFolder(local.Path);
  // The asset is fetched under a temporary name and renamed when complete, so a file at
  // the final name always holds a whole fetch. A new style sheet stays under its held name
  // until the job's final pass writes its final form.
  FJob.VillageRecord().BeforeWrite();
  const std::string savedAt = styleSheet ? FJob.Completion().HeldPath(local.Path) : local.Path;
  if (styleSheet) ForceDirectories(FolderOf(savedAt));
  // Leaving without Commit, by the return below or by an exception, puts nothing at savedAt.
  TAtomicFile file(savedAt);
  FJob.AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  // A complete archive passes over an asset that the server no longer has; the pages'
  // references to it lead to the server when the job completes.
  std::string notOnServer;
  const bool fetched = FetchOrStop([&] { FHTTP.GetFile(url, file.Stream()); },
                                   [&](const EIdHTTPProtocolException& e) {
                                     // In a complete archive 404 and 410 are passed over, while
                                     // 403 or 500 stops the job; in a plain one 404 stops it too.
                                     if (!complete || (e.ErrorCode != 404 && e.ErrorCode != 410))
                                       return false;
                                     notOnServer = e.Message;
                                     return true;
                                   });
  if (!fetched) {
    // FetchOrStop does not disconnect when it passes over an error, so it is done here.
    FHTTP.Disconnect();
    FJob.Window().AddHTTPLog(FormatS(SSkipNotOnServer, url, notOnServer));
    FJob.Completion().AssetMissing(url);
    if (complete) FJob.Journal().Saved(JournalStep(TJournalKind::Missing, {url, "", 0}));
    FJob.SetTimer(true);
    return true;
  }
  FJob.AddHTTPLog(SGot, fileName);
  FJob.AddHTTPLog(SSaved, local.Path);
  FJob.MarkFetched();
  // The rename comes before the record and the journal, so a job cut off in between has not listed
  // a file that is not in place.
  file.Commit();
  FJob.VillageRecord().Add(url, local.Path);
  if (complete) {
    // The journal gets savedAt, not the final path, because a held sheet's bytes are there for
    // now.
    TJournalStep step = JournalStep(styleSheet ? TJournalKind::StyleSheet : TJournalKind::Asset,
                                    FJob.JournalFile(url, savedAt));
    if (styleSheet) {
      const std::vector<TQueueEntry> queued =
          FJob.Completion().StyleSheetHeld(local.Path, url, FJob.JournalIsSaved(step.Found));
      FJob.Plan().Append(queued);
      step.Queued = JournalQueued(queued);
    }
    FJob.Journal().Saved(step);
  }
  FJob.SetTimer(true);
  return true;
}

void TDownloadStep::ResumeStep(const TJournalStep& earlier, bool firstMet) {
  if (!firstMet) return;
  // Journalled paths are relative to the server folder, so the folder is put back in front.
  for (const TJournalFile& file : earlier.Found)
    FJob.VillageRecord().Add(file.URL, FJob.ServerFolder() + file.Path);
  FJob.Plan().Append(QueueEntries(earlier.Queued));
}

bool TDownloadStep::ResumedPage() {
  const std::string url = FJob.State().CurrentURL;
  TJobPlan& plan = FJob.Plan();
  // The end page is never resumed: the ended check, the title and the last turn come from a fresh
  // copy.
  const TJournalStep* earlier =
      plan.Task() == TTask::EndPage ? nullptr : FJob.Journal().Earlier(url);
  // A page that robots.txt now forbids also returns false, which leaves the refusal to
  // ProcessVLogPage.
  if (!earlier || earlier->Kind != TJournalKind::Page || !FRobotsTxt.IsAllowed(url)) return false;
  const std::string path = FJob.GetVLogLocalPath();
  ResumeStep(*earlier, true);
  // Present only if the step was the first page of the Days task; without it the plan would lack
  // the page count that a fetch supplies.
  if (earlier->LastPage) plan.SetLastPage(*earlier->LastPage);
  FJob.VillageRecord().Add(url, path);
  FJob.Completion().PageRestored(path, url, earlier->References);
  FJob.AddHTTPLog(SSkipExisting, LocalFileName(path));
  return true;
}

void TDownloadStep::ProcessVLogPage() {
  const std::string path = FJob.GetVLogLocalPath();
  const std::string url = FJob.State().CurrentURL;
  if (!FRobotsTxt.IsAllowed(url)) {
    RefusedByRobotsTxt(url);
    return;
  }
  THTMLVLog page(FetchText(url));
  TJobPlan& plan = FJob.Plan();
  // Checked before anything is queued or written, so a village still running leaves no page
  // behind.
  if (plan.Task() == TTask::EndPage && !page.IsEnded()) {
    const ENotEndedVLog notEnded;
    FJob.StopDownload({TJobOutcome::TKind::Refused, notEnded.Message, plan.VillageURL()});
    throw notEnded;
  }

  const bool complete = FJob.Settings().CompleteArchive;
  TJournalStep step;
  // The predicate is tied to step.Found, which ResumeStep later reads back, so step must outlive
  // it.
  const TIsSaved isSaved = FJob.JournalIsSaved(step.Found);
  // The assets are listed before the links are rewritten, because the addresses are built from the
  // references as the server sent them.
  std::vector<TQueueEntry> queued = page.GetAssetList(plan.BaseURL(), isSaved);
  if (complete) {
    const std::vector<TQueueEntry> more = page.GetCompleteAssetList(plan.BaseURL(), isSaved);
    queued.insert(queued.end(), more.begin(), more.end());
  }
  plan.Append(queued);
  // LastTurn has to be set before CompleteLinks below, which reads it for this very page.
  if (plan.Task() == TTask::EndPage) {
    FJob.SetVTitle(page.Title());
    plan.SetLastTurn(page.FindLastTurn());
  }
  if (plan.Task() == TTask::Days && plan.PageNo() == 1) {
    step.LastPage = page.FindLastPage();
    plan.SetLastPage(*step.LastPage);
  }

  // Copied now because CompleteLinks changes the page's text in place, and PageSaved needs both
  // the fetched and the rewritten form.
  const std::string fetched = complete ? page.Text() : std::string();
  if (complete)
    page.CompleteLinks(url, plan.Counters().LastTurn, plan.Vid(), plan.BaseURL(),
                       VillagePagesURL(plan.BaseURL(), plan.Vid()));
  else
    page.RewriteLinks();
  ForceDirectories(FolderOf(path));
  RefuseFolder(path);
  FJob.VillageRecord().BeforeWrite();
  page.SaveToFile(path);
  FJob.VillageRecord().Add(url, path);
  FJob.AddHTTPLog(SSaved, path);
  if (!complete) return;
  // PageSaved goes first, as the references journalled below are asked of Completion for this same
  // path.
  FJob.Completion().PageSaved(path, url, fetched, page.Text());
  step.File = FJob.JournalFile(url, path);
  step.Queued = JournalQueued(queued);
  step.References = FJob.Completion().JournalReferences(path);
  if (plan.Task() == TTask::EndPage)
    FJob.EndPageSaved(step);
  else
    FJob.Journal().Saved(step);
}
