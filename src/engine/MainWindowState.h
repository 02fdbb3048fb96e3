#pragma once
// What the main window shows of a download job, and the one interface through which the
// engine reaches the window. The engine keeps the texts here and reads them back as data
// (the village URL, the current URL, the countdown, the queue, the batch list); a front end
// only draws them and writes its two inputs before it calls the engine.

#include <deque>
#include <string>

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

struct TMainWindowState {
  // Written by the engine, read back by it; all texts CP932.
  std::string EditURL;                        // the village URL
  std::string EditDownloadingURL;             // the current URL
  std::string EditInterval;                   // the countdown, a decimal text of seconds
  std::string EditVTitle;                     // the village title
  std::deque<std::string> REditDownloadList;  // the download queue, first line first
  std::deque<std::string> REditBatchJob;      // the batch lines not yet carried out
  std::string ButtonExecuteDLCaption;
  std::string ButtonExecuteDLHint;  // "short|long" or one text for both
  bool ComboServerNameEnabled = true;
  bool EditVidEnabled = true;
  bool TimerDownloadIntervalEnabled = false;
  bool PanelBottomVisible = false;  // the batch panel and its splitter

  // Written by the window: its inputs, read when a job is started from the button.
  int ComboServerNameIndex = 0;  // index into the settings' Servers
  std::string EditVid = "1";     // the village number as typed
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
  // Switch the one-second timer; the engine has already set TimerDownloadIntervalEnabled.
  virtual void SetTimerEnabled(bool enabled) = 0;
};
