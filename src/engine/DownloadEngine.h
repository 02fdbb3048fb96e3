#pragma once
// The download engine: the one job that can run at a time, its plan of tasks, the download
// step driven by the one-second tick, and the batch runner. It owns the settings, the HTTP
// client and the robots.txt policy, and keeps the main window's state (MainWindowState.h).
// Every entry may throw an Exception with the system's message; the front end shows it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LocalPath.h"
#include "MainWindowState.h"
#include "NVKIniFile.h"
#include "NVKSysUtils.h"
#include "VillageRecord.h"

class TNVKHTTP;
class THTTPRobotsTxt;

// The village URL of a server's village and the base directory of its pages and assets, as
// a job starts them.
struct TVillageAddress {
  std::string URL;
  std::string BaseURL;
};
TVillageAddress VillageAddress(const TKVRServer& server, int vid);
// The folder of a village's pages: the path of its base directory, then its number, below
// the server's folder (which ends with "/"); the result ends with "/".
std::string VillageFolderOf(const std::string& serverFolder, const std::string& baseURL, int vid);

// A request ended at once because the front end asked for it (OnTransferProgress).
class EDownloadAborted : public Exception {
 public:
  EDownloadAborted();
};

class TDownloadEngine {
 public:
  explicit TDownloadEngine(INVKMainWindow& window);
  ~TDownloadEngine();
  TDownloadEngine(const TDownloadEngine&) = delete;
  TDownloadEngine& operator=(const TDownloadEngine&) = delete;

  // The main window's creation: settings loaded from folders.Settings + "naveko.ini"
  // (written when missing, with the log folder folders.Data + "log/"), the queue and
  // countdown set up, the batch file of args loaded (args are the program's arguments after
  // its name, CP932), ready mode, HTTP client and robots.txt policy created, and the window
  // commands at the front of the batch carried out.
  void FormCreate(const TProgramFolders& folders, const std::vector<std::string>& args);

  // The start and stop button. Reads State.ComboServerNameIndex (a valid index of
  // FIniFile->Servers) and State.EditVid.
  void ActExecuteDLExecute();
  // The one-second tick of TimerDownloadInterval.
  void TimerDownloadIntervalTimer();
  // End of the start-up phase: called by the debug window's creation.
  void EndStarting();

  // The transfer-progress hook: asked often while a request runs, also while no byte
  // arrives (about once a second then). True aborts the request at once: the tick ends with
  // EDownloadAborted, nothing of the request stays on disk, and the job is left in running
  // mode with the timer off for the front end, which stops it (the stop button) or ends.
  std::function<bool()> OnTransferProgress;

  // Job plan.
  void StartDownload(const TKVRServer& server, int vid);
  void SetReady(bool ready);
  void NextTask();
  void AddTaskURLs();
  std::string TakeNextURL();

  // Download step.
  void DownloadStep();
  void StopDownload();

  // Batch runner.
  void LoadBatchJob(const std::vector<std::string>& args);
  void ExecuteBatchJob();

  // Village log pages (VLogPage.cpp).
  void ProcessVLogPage();
  std::string GetVLogLocalPath();
  void FindLastTurn(const std::string& text);
  void FindLastPage(const std::string& text);
  std::string RewriteVLogLinks(const std::string& text);
  std::string FixAssetPathDepth(const std::string& tagName, const std::string& text,
                                const std::string& attrName, const std::string& filter);

  // The server's folder of the log folder: LogPath + FServerID + "/".
  std::string ServerFolder() const;
  std::string ServerFolderOf(const std::string& serverID) const;
  // The folder of the current job's village.
  std::string VillageFolder() const;
  // The configured servers' names by their IDs (the first of an ID), for the library.
  std::map<std::string, std::string> ServerNames() const;
  // The local path of a URL's path inside the server's folder (LocalPath.h); Inside is false
  // when the path would climb out of it.
  TLocalPath LocalAssetPath(const std::string& url) const;
  // Timer on or off, in the state and in the window.
  void SetTimer(bool enabled);
  // The COUNTER DISPLAY with the five counters.
  void ShowCounters();

  // The countdown that lets the first request of a job go out at the next tick.
  static inline const std::string FirstCountdown = "1";

  INVKMainWindow& FWindow;
  TMainWindowState State;

  std::string FAppDir;  // the folder of naveko.ini
  std::unique_ptr<TNVKIniFile> FIniFile;
  std::unique_ptr<TNVKHTTP> FHTTP;
  std::unique_ptr<THTTPRobotsTxt> FRobotsTxt;

  // Job state.
  TKVRServer FServer;
  std::string FServerID;
  int FVid = 0;
  int FTaskID = 0;
  int FTaskSubID = 0;
  int FTurnNo = 0;
  int FPageNo = 0;
  int FLastTurn = 0;
  int FLastPage = 0;
  std::string FBaseURL;
  bool FReady = true;

  // Batch state.
  bool FBatchMode = false;
  bool FStarting = false;

  // The files of the current job, for the village's manifest.
  TVillageRecord FVillageRecord;

 private:
  // Each returns true when it made a request (the tick ends), false when the line was
  // skipped and the next one is to be taken at once.
  bool RobotsTxtStep();
  bool VLogPageStep();
  bool AssetStep();
  // The queue and the current URL drawn now: the request that follows blocks the thread.
  void RepaintBeforeRequest();
  void AddHTTPLog(const std::string& message, const std::string& arg);
  // The end of a whole job: the village's manifest written last, then the library's index.
  void CompleteVillage();
  // With SkipSavedVillages on, whether the village is saved whole already; a village passed
  // over is logged.
  bool SkipSavedVillage(const TKVRServer& server, int vid);
};
