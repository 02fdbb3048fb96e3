#pragma once
// The engine's contract with its front ends: the one interface through which it reaches
// the window, and the failures that leave it with the system's messages.

#include <string>

#include "config/NVKSysUtils.h"
#include "engine/JobPlan.h"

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

// A request ended at once because the front end asked for it (the transfer-progress hook of
// TDownloadEngine); the message is "ダウンロードを中止しました。".
class EDownloadAborted : public Exception {
 public:
  EDownloadAborted();
};

// The end page does not show an ended village: "指定した村はまだ終了していません。".
class ENotEndedVLog : public Exception {
 public:
  ENotEndedVLog();
};

class INVKMainWindow {
 public:
  virtual ~INVKMainWindow() = default;

  // Draw this control from the engine's state now (a request may block next).
  virtual void Repaint(TMainControl control) = 0;
  // Information box, caption "情報", one OK button; returns when the user has closed it.
  virtual void ShowInformation(const std::string& text) = 0;
  // The COUNTER DISPLAY of the debug window, drawn at once.
  virtual void ShowCounters(const TJobCounters& counters) = 0;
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
};
