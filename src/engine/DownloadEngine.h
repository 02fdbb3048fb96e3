#pragma once
// The download engine as the front ends see it: the program's start, the start and stop
// button, the one-second tick, the settings and servers, what the window shows, and a hook
// on every transfer. It owns the settings, the HTTP client and the robots.txt policy.
// Every entry may throw an Exception with the system's message; the front end shows it.
// Each job that starts ends with one outcome, told to the window (INVKMainWindow::JobEnded).

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/NVKIniFile.h"
#include "config/NVKSysUtils.h"
#include "engine/EngineContract.h"
#include "engine/JobPlan.h"
#include "engine/MainWindowState.h"

class TNVKHTTP;
class THTTPRobotsTxt;
class TDownloadJob;
class TDownloadStep;
class TBatchRunner;
class TVillageDiscovery;

class TDownloadEngine {
 public:
  explicit TDownloadEngine(INVKMainWindow& window);
  ~TDownloadEngine();
  TDownloadEngine(const TDownloadEngine&) = delete;
  TDownloadEngine& operator=(const TDownloadEngine&) = delete;

  // The main window's creation: settings loaded from folders.Settings + "naveko.ini"
  // (written when missing, with the log folder folders.Data + "log/"), the batch file of
  // args loaded (args are the program's arguments after its name, CP932), ready mode, and
  // the window commands at the front of the batch carried out.
  void FormCreate(const TProgramFolders& folders, const std::vector<std::string>& args);
  // End of the start-up phase: called by the debug window's creation.
  void EndStarting();

  // The start and stop button, which ends batch mode. In ready mode it starts a job for
  // village vid of the server; while a job runs it stops the job and empties the batch list.
  void StartDownload(const TKVRServer& server, int vid);
  void StopDownload();
  // The one-second tick of TimerDownloadInterval.
  void TimerDownloadIntervalTimer();

  // A batch file opened from the window (its menu, a drop) in ready mode: the batch starts
  // as one named on the command line does. Exception while a job runs, or for a file that
  // cannot be read or is no batch file (path CP932).
  void OpenBatchFile(const std::string& path);

  // The library's index page, written first when the log folder has none; throws Exception.
  std::string LibraryIndexPage();
  // The end page of the village saved last (the newest one saved whole); empty when none.
  std::string LastSavedVillagePage() const;

  // In ready mode: reads the list of finished villages of the server.
  // The window runs as for a job, driven by the tick, until the window hears DiscoveryEnded
  // or the job stops; the stop button stops it too. The batch is left as it is.
  void StartDiscovery(const TKVRServer& server);
  const TVillageDiscovery& Discovery() const { return *FDiscovery; }
  // In ready mode after a discovery that found villages: a batch line "ID,VID" for each of
  // them that is not saved whole, run as a batch file's lines are, the first job at the next
  // tick. Nothing starts when every village is saved.
  void QueueDiscoveredVillages();

  // The transfer-progress hook: asked often while a request runs, also while no byte
  // arrives (about once a second then). True aborts the request at once: the tick ends with
  // EDownloadAborted, nothing of the request stays on disk, and the job is left in running
  // mode with the timer off for the front end, which stops it (the stop button; the job
  // ends as stopped) or ends.
  void SetTransferProgress(std::function<bool()> abort);

  // How long a request may go without receiving a byte; the program keeps the client's
  // default, a test of a stalled server sets it short.
  void SetReadTimeout(long milliseconds);

  // The settings, empty until FormCreate has loaded them. A change (the log folder and the
  // interval through their setters, which keep their invariants) takes effect where it is
  // next read.
  TNVKIniFile& Settings() { return *FIniFile; }
  const TNVKIniFile& Settings() const { return *FIniFile; }
  const std::vector<TKVRServer>& Servers() const;
  // The folder of naveko.ini.
  const std::string& AppDir() const { return FAppDir; }
  // Said once when naveko.ini looks written in UTF-8 (it is read as CP932 all the same);
  // empty otherwise. CP932.
  const std::string& SettingsEncodingHint() const { return FSettingsEncodingHint; }

  // What the window shows.
  const TMainWindowState& State() const;
  const std::string& VillageURL() const;
  const std::deque<TQueueEntry>& Queue() const;
  const std::deque<std::string>& BatchLines() const;
  bool BatchPanelVisible() const;
  bool BatchMode() const;
  TJobCounters Counters() const;
  bool Ready() const { return State().Ready; }
  // The queue's entries that will make a request (the assets that the step skips left
  // out), for an estimate of the requests to come.
  int QueuedRequests() const;
  // True once after a job that wrote into its village has ended (stopped, failed or
  // completed): the front end then has the library's index page rebuilt (LibraryUpkeep.h).
  bool TakeLibraryChanged();
  // Requests sent and body bytes received since the program started.
  long long RequestsMade() const;
  long long BytesReceived() const;

 private:
  // The parts of a job, made anew on the settings that FormCreate loads.
  void MakeParts(std::unique_ptr<TNVKIniFile> settings);
  // Runs an entry of the front end; a failure that leaves it while a job runs is kept for
  // the job's outcome.
  void NoteFailures(const std::function<void()>& entry);

  INVKMainWindow& FWindow;
  std::string FAppDir;  // the folder of naveko.ini
  std::string FSettingsEncodingHint;
  std::unique_ptr<TNVKIniFile> FIniFile;
  std::unique_ptr<TNVKHTTP> FHTTP;
  std::function<bool()> FTransferProgress;
  std::unique_ptr<THTTPRobotsTxt> FRobotsTxt;
  std::unique_ptr<TDownloadJob> FJob;
  std::unique_ptr<TBatchRunner> FBatch;
  std::unique_ptr<TDownloadStep> FStep;
  std::unique_ptr<TVillageDiscovery> FDiscovery;
};
