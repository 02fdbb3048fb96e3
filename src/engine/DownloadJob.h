#pragma once
// The running job as the download step and the batch runner share it: its plan, what the
// window shows of it, the mode, the timer, and the job's start and stop routines.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "archive/LocalPath.h"
#include "archive/VillageFolders.h"
#include "archive/VillageRecord.h"
#include "engine/ArchiveCompletion.h"
#include "engine/EngineContract.h"
#include "engine/JobJournal.h"
#include "engine/JobPlan.h"
#include "engine/JobWarc.h"
#include "engine/MainWindowState.h"

class TNVKHTTP;
class TNVKIniFile;

// Gives the client what a job needs: the settings' proxy, a fresh cookie store with the two
// filter cookies that filterLayout chooses for villageURL, and cookies allowed.
void PrepareClientForJob(TNVKHTTP& http, const TNVKIniFile& settings, const std::string& villageURL,
                         int filterLayout);

class TDownloadJob {
 public:
  // The countdown that lets the first request of a job go out at the next tick.
  static constexpr int FirstCountdown = 1;

  // What the start button and the batch runner do differently when they start a job.
  struct TStart {
    bool RunningFirst;             // running mode is shown before the saved-village check
    std::optional<int> Countdown;  // the seconds before the first request; kept when empty
    bool ReportSkip;               // a village passed over as saved is named in a box
  };
  static constexpr TStart ButtonStart{true, FirstCountdown, true};
  static constexpr TStart BatchStart{false, std::nullopt, false};

  TDownloadJob(INVKMainWindow& window, const TNVKIniFile& settings, TNVKHTTP& http);

  // Starts a job for the server and village in running mode with the timer on, unless the
  // village is saved whole already (SkipSavedVillages): then false, and the job has ended
  // as skipped. From here on the job ends with exactly one outcome.
  bool StartJob(const TKVRServer& server, int vid, const TStart& how);
  // Starts a job for the server and village; neither the mode nor the timer changes.
  void StartDownload(const TKVRServer& server, int vid);
  // Ready mode (no job) or running mode; the timer is off afterwards in both.
  void SetReady(bool ready);
  // Ready mode, the queue emptied, "ダウンロードを中止しました。" logged; a running job ends
  // with outcome.
  void StopDownload(const TJobOutcome& outcome);
  // A running job ends with outcome; the window hears it once.
  void EndJob(const TJobOutcome& outcome);
  // A failure left the job's work outside a request: the job runs on (the timer off) until
  // it is stopped, and then ends as failed.
  void NoteFailure(const std::string& message);
  // How the job ends when it is stopped now: as failed after a noted failure, else stopped.
  TJobOutcome StopOutcome() const;
  // The job fails at the current URL.
  TJobOutcome FailedHere(const std::string& message) const;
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
  // bytes, and not fetched by a journal the job did not take up), or this job holds it for
  // its final form.
  bool IsFileSaved(const std::string& path);
  // The file at the local asset path of url is saved; such a file is recorded for the
  // village's manifest as one the job found saved. A file that an earlier job of the village
  // fetched counts as this job's own: it is met where the job fetches it.
  bool IsAssetSaved(const std::string& url);
  // IsAssetSaved, with each file found saved noted in found for the journal.
  TIsSaved JournalIsSaved(std::vector<TJournalFile>& found);
  // The journal's record of the file at localPath (inside the server's folder), fetched
  // from url.
  TJournalFile JournalFile(const std::string& url, const std::string& localPath) const;
  // The end page, recorded by step, is saved: the journal of a stopped job is taken up when
  // the page names its last day, and the style sheets it holds wait for their final form
  // again. Throws Exception.
  void EndPageSaved(const TJournalStep& step);
  // The file of the village page that the counters name.
  std::string GetVLogLocalPath() const;

  // The files the job saves or finds saved, for the village's manifest.
  TVillageRecord& VillageRecord() { return FVillageRecord; }
  // The end of a whole job: the WARC file renamed into place, the village's manifest written
  // last.
  void CompleteVillage();
  // Whether a job that wrote into its village has ended since the last call, so that the
  // library's index page no longer shows it as it is.
  bool TakeLibraryChanged() { return std::exchange(FLibraryChanged, false); }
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
  TJobJournal& Journal() { return FJournal; }
  const TJobJournal& Journal() const { return FJournal; }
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
  TJobJournal FJournal;
  TJobWarc FWarc;
  std::function<bool()> FStopAsked;
  bool FLibraryChanged = false;
  bool FRunning = false;  // a job has begun and not yet ended
  std::optional<TJobOutcome> FFailure;

  // With SkipSavedVillages on, whether the village is saved whole already; a village passed
  // over is logged.
  bool SkipSavedVillage(const TKVRServer& server, int vid);
};
