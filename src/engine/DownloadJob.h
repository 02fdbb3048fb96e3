#pragma once
// The running job as the download step and the batch runner share it: its plan, what the
// window shows of it, the mode, the timer, and the job's start and stop routines.

#include <functional>
#include <string>
#include <utility>

#include "archive/VillageRecord.h"
#include "engine/ArchiveCompletion.h"
#include "engine/JobPlan.h"
#include "engine/LocalPath.h"
#include "engine/MainWindowState.h"

class TNVKHTTP;
class TNVKIniFile;

// Gives the client what a job needs: the settings' proxy, a fresh cookie store with the two
// filter cookies that filterLayout chooses for villageURL, and cookies allowed.
void PrepareClientForJob(TNVKHTTP& http, const TNVKIniFile& settings, const std::string& villageURL,
                         int filterLayout);

// The file of a village page: the naming URL baseURL + vid + "/" + name, its path resolved
// inside serverFolder (a ".." that would climb out of it is dropped), the names decoded with
// decodeNames.
std::string VLogLocalPath(const std::string& serverFolder, const std::string& baseURL, int vid,
                          const std::string& name, bool decodeNames);

class TDownloadJob {
 public:
  // The countdown that lets the first request of a job go out at the next tick.
  static constexpr int FirstCountdown = 1;

  TDownloadJob(INVKMainWindow& window, const TNVKIniFile& settings, TNVKHTTP& http);

  // Starts a job for the server and village; neither the mode nor the timer changes.
  void StartDownload(const TKVRServer& server, int vid);
  // Ready mode (no job) or running mode; the timer is off afterwards in both.
  void SetReady(bool ready);
  // Ready mode, the queue emptied, "ダウンロードを中止しました。" logged.
  void StopDownload();
  void SetTimer(bool enabled);
  // The COUNTER DISPLAY with the plan's counters.
  void ShowCounters();

  // Moves the plan on (the COUNTER DISPLAY follows) and appends the new task's entry.
  void PlanNextTask();
  // Takes the next queue entry as the current URL; the countdown starts again.
  TQueueEntry TakeNextURL();
  // A step begins with url as the current URL; the countdown starts again.
  void BeginStep(const std::string& url);
  // One second of the countdown, drawn at once. True when it has reached 0: the timer is
  // off and the step is due.
  bool CountDown();
  // The current URL has been fetched: shown with its mark from now on.
  void MarkFetched();
  void SetCountdown(int seconds) { FState.Countdown = seconds; }
  void SetVTitle(const std::string& title) { FState.VTitle = title; }

  // The server's folder of the log folder: LogPath + server ID + "/".
  std::string ServerFolder() const;
  // The local path of a URL's path inside the server's folder; Inside is false when the
  // path would climb out of it.
  TLocalPath LocalAssetPath(const std::string& url) const;
  // Whether the file at a local asset path is saved: it exists (with CompleteArchive=1 as
  // the village's last manifest recorded it, unless a whole village relies on its present
  // bytes), or this job holds it for its final form.
  bool IsFileSaved(const std::string& path);
  // The file at the local asset path of url is saved; such a file is recorded for the
  // village's manifest as one the job found saved.
  bool IsAssetSaved(const std::string& url);
  // The file of the village page that the counters name.
  std::string GetVLogLocalPath() const;

  // The files the job saves or finds saved, for the village's manifest.
  TVillageRecord& VillageRecord() { return FVillageRecord; }
  // The end of a whole job: the village's manifest written last.
  void CompleteVillage();
  // Whether a job that wrote into its village has ended since the last call, so that the
  // library's index page no longer shows it as it is.
  bool TakeLibraryChanged() { return std::exchange(FLibraryChanged, false); }
  // With SkipSavedVillages on, whether the village is saved whole already; a village passed
  // over is logged.
  bool SkipSavedVillage(const TKVRServer& server, int vid);
  // Every file of the village's manifest is saved with its size.
  bool IsSavedWhole(const TKVRServer& server, int vid) const;

  // A log line: message with its "%s" replaced by arg.
  void AddHTTPLog(const std::string& message, const std::string& arg);
  INVKMainWindow& Window() { return FWindow; }
  const TNVKIniFile& Settings() const { return FSettings; }
  TJobPlan& Plan() { return FPlan; }
  const TJobPlan& Plan() const { return FPlan; }
  const TMainWindowState& State() const { return FState; }
  // The complete archive's part of the job (the settings' CompleteArchive).
  TArchiveCompletion& Completion() { return FCompletion; }
  bool Ready() const { return FState.Ready; }
  // The front end's stop hook, asked where the job works long without a request.
  void SetStopAsked(std::function<bool()> stopAsked) { FStopAsked = std::move(stopAsked); }
  bool StopAsked() const { return FStopAsked && FStopAsked(); }

 private:
  INVKMainWindow& FWindow;
  const TNVKIniFile& FSettings;
  TNVKHTTP& FHTTP;
  TJobPlan FPlan;
  TMainWindowState FState;
  TArchiveCompletion FCompletion;
  TVillageRecord FVillageRecord;
  std::function<bool()> FStopAsked;
  bool FLibraryChanged = false;
};
