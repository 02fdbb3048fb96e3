#pragma once
// The download engine as the front ends see it: the program's start, the start and stop
// button, the one-second tick, the settings and servers, what the window shows, and a hook
// on every transfer. It owns the settings, the HTTP client and the robots.txt policy.
// Every entry may throw an Exception with the system's message; the front end shows it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JobPlan.h"
#include "MainWindowState.h"
#include "NVKIniFile.h"
#include "NVKSysUtils.h"

// The folder in which a job saves the pages of village `vid` of `server` below logPath, with
// its trailing "/".
std::string VillageFolder(const std::string& logPath, const TKVRServer& server, int vid);

class TNVKHTTP;
class THTTPRobotsTxt;
class TDownloadJob;
class TDownloadStep;
class TBatchRunner;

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

  // The start and stop button. In ready mode it starts a job for server serverIndex of
  // Servers() and the village number as typed (vidText; EConvertError when it is no
  // integer, with the window left in running mode and no job). While a job runs it stops
  // the job and empties the batch list. Both end batch mode.
  void StartDownload(int serverIndex, const std::string& vidText);
  void StopDownload();
  // The one-second tick of TimerDownloadInterval.
  void TimerDownloadIntervalTimer();

  // Called often while a transfer runs, with the body bytes received so far. An exception
  // thrown from it ends the transfer as a failed request: the job stops and the exception
  // leaves the engine's entry.
  void SetTransferProgress(std::function<void(long long bytesSoFar)> hook);

  // How long a request may go without receiving a byte; the program keeps the client's
  // default, a test of a stalled server sets it short.
  void SetReadTimeout(long milliseconds);

  // The settings, empty until FormCreate has loaded them. A change takes effect where it is next
  // read.
  TNVKIniFile& Settings() { return *FIniFile; }
  const std::vector<TKVRServer>& Servers() const;
  // The folder of naveko.ini.
  const std::string& AppDir() const { return FAppDir; }

  // What the window shows.
  const TMainWindowState& State() const;
  const std::string& VillageURL() const;
  const std::deque<TQueueEntry>& Queue() const;
  const std::deque<std::string>& BatchLines() const;
  bool BatchPanelVisible() const;
  bool BatchMode() const;
  TJobCounters Counters() const;
  bool Ready() const { return State().Ready; }

 private:
  INVKMainWindow& FWindow;
  std::string FAppDir;  // the folder of naveko.ini
  std::unique_ptr<TNVKIniFile> FIniFile;
  std::unique_ptr<TNVKHTTP> FHTTP;
  std::unique_ptr<THTTPRobotsTxt> FRobotsTxt;
  // The parts of a job, made anew on the settings that FormCreate loads.
  void MakeParts(std::unique_ptr<TNVKIniFile> settings);
  std::unique_ptr<TDownloadJob> FJob;
  std::unique_ptr<TBatchRunner> FBatch;
  std::unique_ptr<TDownloadStep> FStep;
};
