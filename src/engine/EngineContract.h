#pragma once
// The engine's contract with its front ends: the one interface through which it reaches
// the window, the events of a job's end with their typed outcome, and the failures that
// leave the engine with the system's messages.

#include <string>
#include <utility>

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

// How a job ended.
struct TJobOutcome {
  enum class TKind {
    Saved,           // every file fetched and the village's manifest written
    SkippedAsSaved,  // saved whole already (SkipSavedVillages): nothing fetched
    Refused,         // robots.txt forbids it, or the village has not ended
    Failed,          // a request failed, or the job's work outside one
    Stopped,         // the stop button, also after a request that the front end ended
  };
  TJobOutcome(TKind kind, std::string message = {}, std::string url = {})
      : Kind(kind), Message(std::move(message)), URL(std::move(url)) {}
  bool operator==(const TJobOutcome&) const = default;

  TKind Kind;
  std::string Message;  // Refused, Failed: the system's message, CP932
  std::string URL;      // Refused, Failed: the URL that was refused or failed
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

  // A job ended, after its log lines and before its information box or its failure leaves
  // the engine: once for each job started, the ones passed over as saved included.
  virtual void JobEnded(const TJobOutcome&) {}
  // The batch list ran empty at the end of a job, and the end was reported.
  virtual void BatchEnded() {}
  // A discovery of a server's villages read its list to the end (TDownloadEngine::Discovery).
  virtual void DiscoveryEnded() {}
};
