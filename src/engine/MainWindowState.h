#pragma once
// What the main window shows of a download job, the texts made from it, and the one
// interface through which the engine reaches the window. The engine keeps typed values;
// a front end turns them into texts with the functions here and never hands text back.

#include <deque>
#include <string>

#include "config/NVKSysUtils.h"

struct TQueueEntry;

// The controls the engine asks to have drawn at once while a request blocks the thread.
enum class TMainControl {
  EditURL,
  EditDownloadingURL,
  EditInterval,
  EditVTitle,
  REditDownloadList,
  REditBatchJob,
  ButtonExecuteDL,
  ComboServerName,
  EditVid,
};

// A snapshot of the window's job values (texts CP932). The village URL, the queue and the
// batch lines are the engine's own (TDownloadEngine::VillageURL, Queue, BatchLines).
struct TMainWindowState {
  std::string CurrentURL;       // the address of the current queue entry
  bool CurrentFetched = false;  // its request has completed
  int Countdown = 0;            // seconds until the next step
  std::string VTitle;           // the village title
  bool Ready = true;            // no job runs: the server and village can be chosen
  bool TimerEnabled = false;    // the one-second tick is on
};

// EditDownloadingURL: the current URL, marked "[取得完了] " once fetched.
std::string DownloadingURLText(const TMainWindowState& state);
// ButtonExecuteDL: "実　行" / "ダウンロードを実行" when ready, "中　止" / "ダウンロードを中止" when
// running.
std::string ExecuteButtonCaption(bool ready);
std::string ExecuteButtonHint(bool ready);
// REditDownloadList: one line per entry, joined by "\n".
std::string QueueText(const std::deque<TQueueEntry>& queue);
// REditBatchJob: the batch lines joined by "\n".
std::string BatchText(const std::deque<std::string>& lines);

// A request ended at once because the front end asked for it (the transfer-progress hook of
// TDownloadEngine); the message is "ダウンロードを中止しました。".
class EDownloadAborted : public Exception {
 public:
  EDownloadAborted();
};

class INVKMainWindow {
 public:
  virtual ~INVKMainWindow() = default;

  // Draw this control from the engine's state now (a request may block next).
  virtual void Repaint(TMainControl control) = 0;
  // Information box, caption "情報", one OK button; returns when the user has closed it.
  virtual void ShowInformation(const std::string& text) = 0;
  // The COUNTER DISPLAY of the debug window, drawn at once.
  virtual void ShowCounters(int vid, int taskID, int turnNo, int taskSubID, int pageNo) = 0;
  // Append one line to the HTTP LOG and scroll to it.
  virtual void AddHTTPLog(const std::string& line) = 0;
  // The HTTP client's status texts, for the status bar.
  virtual void ViewHTTPStatus(const std::string& text) = 0;
  // Close the main window: the program ends when control is back in the event loop.
  virtual void CloseMainWindow() = 0;
  // Main window state minimised, then the application minimised.
  virtual void MinimizeMainWindow() = 0;
  // Application restored, then the main window state normal.
  virtual void RestoreMainWindow() = 0;
  // Switch the one-second timer; the engine's state already says so.
  virtual void SetTimerEnabled(bool enabled) = 0;

  // Events of a job's end, after its log lines: the stop routine ran (the button, a failed
  // request, a refusal); a job fetched its last file; the batch list ran empty at the end of
  // a job and the end was reported.
  virtual void JobStopped() {}
  virtual void JobCompleted() {}
  virtual void BatchEnded() {}
  // A discovery of a server's villages read its list to the end (TDownloadEngine::Discovery).
  virtual void DiscoveryEnded() {}
};
