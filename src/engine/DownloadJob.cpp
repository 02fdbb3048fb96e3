/*
 * Carries one village download from start to outcome, keeping the window, plan, village record,
 * journal and WARC in step. StartJob decides between skipping and starting, and StartDownload sets
 * up the parts for the new village. The countdown then says when a step is due, and the queue
 * supplies its URL. A job finishes through CompleteVillage and EndJob, or through StopDownload.
 * FRunning guards the outcome, so that the window hears of it once per job.
 */
#include "engine/DownloadJob.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "engine/DownloadEngine.h"
#include "net/NVKHTTP.h"
#include "web/HTMLText.h"
#include "web/NVKWebUtils.h"

void PrepareClientForJob(TNVKHTTP& http, const TNVKIniFile& settings, const std::string& villageURL,
                         int filterLayout) {
  TNVKHTTPOptions options = http.Options();
  // Cleared first, so that a proxy switched off in the settings does not linger from an earlier
  // job.
  options.ProxyParams.Clear();
  if (settings.ProxyEnabled) {
    options.ProxyParams.ProxyServer = settings.ProxyAddress;
    options.ProxyParams.ProxyPort = settings.ProxyPort;
    options.ProxyParams.ProxyUsername = settings.ProxyUserName;
    options.ProxyParams.ProxyPassword = settings.ProxyPassword;
  }
  http.SetOptions(options);
  // The reset has to come before the filter cookies are added, or it would discard them.
  http.ResetCookies();
  // Layout 1 gives layoutfilter=1 and fixedfilter=0, layout 2 sets both to 1, and other values set
  // both to 0.
  bool layout = filterLayout == 1 || filterLayout == 2;
  bool fixed = filterLayout == 2;
  http.AddFilterCookie(layout ? "layoutfilter=1" : "layoutfilter=0", villageURL);
  http.AddFilterCookie(fixed ? "fixedfilter=1" : "fixedfilter=0", villageURL);
  options.AllowCookies = true;
  http.SetOptions(options);
}

TDownloadJob::TDownloadJob(INVKMainWindow& window, const TNVKIniFile& settings, TNVKHTTP& http)
    : FWindow(window), FSettings(settings), FHTTP(http) {}

bool TDownloadJob::StartJob(const TKVRServer& server, int vid, const TStart& how) {
  // Set before the saved-village check, because EndJob reports nothing unless a job is running,
  // and a skip is an outcome too.
  FRunning = true;
  FFailure.reset();
  if (how.RunningFirst) {
    SetReady(false);
    SetTimer(false);
  }
  if (SkipSavedVillage(server, vid)) {
    if (how.RunningFirst) SetReady(true);
    EndJob({TJobOutcome::TKind::SkippedAsSaved});
    if (how.ReportSkip)
      FWindow.ShowInformation(FormatS(SSavedVillageNotFetched, server.ID, std::to_string(vid)));
    return false;
  }
  StartDownload(server, vid);
  if (!how.RunningFirst) SetReady(false);
  if (how.Countdown) SetCountdown(*how.Countdown);
  // This stays last: SetReady switches the timer off in both modes, so an earlier start would be
  // undone.
  SetTimer(true);
  return true;
}

void TDownloadJob::StartDownload(const TKVRServer& server, int vid) {
  // The plan comes first because VillageURL and ServerFolder below read the server and village
  // from it.
  FPlan.StartDownload(server, vid);
  FCompletion.Reset();
  ShowCounters();
  FWindow.Repaint(TMainControl::EditURL);
  PrepareClientForJob(FHTTP, FSettings, FPlan.VillageURL(), server.FilterLayout);

  TVillageManifest header;
  header.ServerID = server.ID;
  header.ServerName = server.ServerName;
  header.VillageURL = FPlan.VillageURL();
  header.Vid = vid;
  header.StartedAt = FormatISO8601(std::time(nullptr));
  header.ProgramVersion = AppVersion;
  header.CompleteArchive = FSettings.CompleteArchive ? 1 : 0;
  const std::string villageFolder =
      VillageFolder(FSettings.LogPath(), server, vid, FSettings.CompleteArchive);
  FVillageRecord.Begin(header, ServerFolder(), villageFolder);
  FCompletion.SetHeldFolder(ServerFolder(), JournalSheetFolder(villageFolder));
  FJournal.Begin(FSettings.CompleteArchive, ServerFolder(), villageFolder, server.ID,
                 FPlan.VillageURL(), JobWarcPath(villageFolder));
  // The exchange hook is detached before the previous WARC ends, so no exchange reaches a WARC
  // that is not open. It is attached again only when both archive settings are on.
  FHTTP.SetOnExchange(nullptr);
  FWarc.End();
  if (!FSettings.CompleteArchive || !FSettings.Warc) return;
  FWarc.Begin(villageFolder,
              {"NAVEKO " + AppVersion, server.ID, server.ServerName, FPlan.VillageURL(),
               FSettings.DownloadInterval(), server.FilterLayout, header.CompleteArchive});
  FHTTP.SetOnExchange([this](const THTTPExchange& e) {
    FWarc.Record({e.URL, e.IPAddress, e.Sent, e.Request, e.Response});
  });
}

void TDownloadJob::SetReady(bool ready) {
  FState.Ready = ready;
  FWindow.Repaint(TMainControl::ComboServerName);
  FWindow.Repaint(TMainControl::EditVid);
  SetTimer(false);
}

void TDownloadJob::StopDownload(const TJobOutcome& outcome) {
  SetReady(true);
  FPlan.ClearQueue();
  FCompletion.Reset();
  FWarc.End(FVillageRecord.Written());
  FWindow.AddHTTPLog(SDownloadStopped);
  // Raised before EndJob, so a window that reacts to the outcome by calling TakeLibraryChanged
  // already sees it. A job that wrote nothing leaves the index page alone.
  if (FVillageRecord.Written()) FLibraryChanged = true;
  EndJob(outcome);
}

void TDownloadJob::EndJob(const TJobOutcome& outcome) {
  // The flag is cleared before the window is told, so a second call, even one made from within
  // JobEnded, does nothing.
  if (!std::exchange(FRunning, false)) return;
  FWindow.JobEnded(outcome);
}

void TDownloadJob::NoteFailure(const std::string& message) {
  // The URL is captured now, while it is still the one that failed. A later failure replaces this
  // one, and without a running job nothing is kept.
  if (FRunning) FFailure = FailedHere(message);
}

TJobOutcome TDownloadJob::StopOutcome() const {
  return FFailure.value_or(TJobOutcome{TJobOutcome::TKind::Stopped});
}

TJobOutcome TDownloadJob::FailedHere(const std::string& message) const {
  return {TJobOutcome::TKind::Failed, message, FState.CurrentURL};
}

void TDownloadJob::SetTimer(bool enabled) {
  FState.TimerEnabled = enabled;
  FWindow.SetTimerEnabled(enabled);
}

void TDownloadJob::ShowCounters() { FWindow.ShowCounters(FPlan.Counters()); }

void TDownloadJob::PlanNextTask() {
  // The counters are redrawn only when the plan moved, but the task's URLs are added either way.
  if (FPlan.NextTask()) ShowCounters();
  FPlan.AddTaskURLs();
}

TQueueEntry TDownloadJob::TakeNextURL() {
  TQueueEntry entry = FPlan.TakeNextURL();
  BeginStep(entry.URL);
  return entry;
}

void TDownloadJob::BeginStep(const std::string& url) {
  FState.CurrentURL = url;
  FState.CurrentFetched = false;
  FState.Countdown = FSettings.DownloadInterval();
}

bool TDownloadJob::CountDown() {
  // From 2, one tick leaves 1 and returns false; the next reaches 0, stops the timer and returns
  // true. A countdown already at 0 is due at once.
  int n = FState.Countdown;
  if (n > 0) {
    --n;
    FState.Countdown = n;
    FWindow.Repaint(TMainControl::EditInterval);
  }
  if (n != 0) return false;
  SetTimer(false);
  return true;
}

void TDownloadJob::MarkFetched() { FState.CurrentFetched = true; }

std::string TDownloadJob::ServerFolder() const {
  // The leading "::" selects the free function; without it the name would resolve to this method.
  return ::ServerFolder(FSettings.LogPath(), FPlan.ServerID());
}

TLocalPath TDownloadJob::LocalAssetPath(const std::string& url) const {
  return ResolveLocalPath(ServerFolder(), SplitURL(url).Path, FSettings.CompleteArchive);
}

bool TDownloadJob::IsFileSaved(const std::string& path) {
  if (!FSettings.CompleteArchive) return FileExists(path);
  // The journal's distrust outranks the other checks. After it, a held file counts as saved even
  // when it is not on disk yet, while other files must exist and match their recorded bytes.
  if (FJournal.Distrusted(path)) return false;
  return FCompletion.IsHeld(path) || (FileExists(path) && FVillageRecord.HoldsRecordedBytes(path));
}

bool TDownloadJob::IsAssetSaved(const std::string& url) {
  const TLocalPath local = LocalAssetPath(url);
  // Inside is tested first, so a path that climbs out of the server's folder is never looked up.
  // This is more than a query: a saved file also enters the village record.
  const bool saved = local.Inside && !FJournal.EarlierAsset(local.Path) && IsFileSaved(local.Path);
  if (saved) FVillageRecord.Add(url, local.Path);
  return saved;
}

TIsSaved TDownloadJob::JournalIsSaved(std::vector<TJournalFile>& found) {
  // The returned function keeps a reference to found, so the vector must outlive it. A URL asked
  // about twice is noted twice.
  return [this, &found](const std::string& url) {
    const bool saved = IsAssetSaved(url);
    if (saved) found.push_back(JournalFile(url, LocalAssetPath(url).Path));
    return saved;
  };
}

TJournalFile TDownloadJob::JournalFile(const std::string& url, const std::string& localPath) const {
  // The path must begin with the server's folder, as it is cut by length: "log/a/" and
  // "log/a/img/x.png" give "img/x.png". A size that cannot be read becomes 0.
  return {url, localPath.substr(ServerFolder().size()), FileSize(localPath).value_or(0)};
}

void TDownloadJob::EndPageSaved(const TJournalStep& step) {
  if (!FJournal.EndPageSaved(FPlan.Counters().LastTurn, step)) return;
  // A sheet that has its final form by now (another village's job wrote it) keeps it.
  for (const auto& [url, earlier] : FJournal.EarlierSteps()) {
    const std::string path = LocalAssetPath(url).Path;
    if (earlier.Kind == TJournalKind::StyleSheet && !FileExists(path))
      FCompletion.HeldRestored(path, url);
  }
}

std::string TDownloadJob::GetVLogLocalPath() const {
  return VLogLocalPath(ServerFolder(), FPlan.BaseURL(), FPlan.Vid(), FPlan.PageName(),
                       FSettings.CompleteArchive);
}

void TDownloadJob::CompleteVillage() {
  // The WARC is finished and added before the record is completed, so that the manifest can list
  // it. A LastTurn of -1 is stored as 0. The outcome is not reported here; EndJob does that.
  const std::string warc = FWarc.Finish();
  if (!warc.empty()) FVillageRecord.Add("", warc);
  FVillageRecord.Complete(HeadingText(FState.VTitle), std::max(FPlan.Counters().LastTurn, 0),
                          std::time(nullptr));
  FJournal.Complete();
  FLibraryChanged = true;
}

bool TDownloadJob::SkipSavedVillage(const TKVRServer& server, int vid) {
  // The setting is tested first, so the saved files are not examined when skipping is off.
  if (!FSettings.SkipSavedVillages || !IsSavedWhole(server, vid)) return false;
  FWindow.AddHTTPLog(FormatS(SSkipSavedVillage, server.ID, std::to_string(vid)));
  return true;
}

bool TDownloadJob::IsSavedWhole(const TKVRServer& server, int vid) const {
  // The folder comes from the server passed in, not from the plan, which still describes the
  // previous job when StartJob makes this check.
  return IsVillageSaved(::ServerFolder(FSettings.LogPath(), server.ID),
                        VillageFolder(FSettings.LogPath(), server, vid, FSettings.CompleteArchive),
                        server.ID, vid);
}

void TDownloadJob::AddHTTPLog(const std::string& message, const std::string& arg) {
  FWindow.AddHTTPLog(FormatS(message, arg));
}
