/*
 * Turns the engine's calls into lines of text in Events, so that a test can compare their order
 * with expected strings. Information texts and log lines are also kept without their prefix in
 * separate lists, which remain when a test clears Events.
 */
#include "RecorderWindow.h"

namespace {

// With no default case, the compiler can warn when TMainControl gains a value that has no name
// here.
const char* ControlName(TMainControl control) {
  switch (control) {
    case TMainControl::EditURL:
      return "EditURL";
    case TMainControl::EditDownloadingURL:
      return "EditDownloadingURL";
    case TMainControl::EditInterval:
      return "EditInterval";
    case TMainControl::EditVTitle:
      return "EditVTitle";
    case TMainControl::REditDownloadList:
      return "REditDownloadList";
    case TMainControl::REditBatchJob:
      return "REditBatchJob";
    case TMainControl::ButtonExecuteDL:
      return "ButtonExecuteDL";
    case TMainControl::ComboServerName:
      return "ComboServerName";
    case TMainControl::EditVid:
      return "EditVid";
  }
  return "?";
}

}  // namespace

void TRecorderWindow::Repaint(TMainControl control) {
  Events.push_back(std::string("Repaint ") + ControlName(control));
}

void TRecorderWindow::ShowInformation(const std::string& text) {
  Events.push_back("Info " + text);
  Information.push_back(text);
  // Called last, so the callback already finds the text in both lists.
  if (OnInformation) OnInformation();
}

void TRecorderWindow::ShowCounters(const TJobCounters& counters) {
  // The enum values are written as numbers: Vid 5, TaskID 0, TurnNo 0, TaskSubID 1 and PageNo 1
  // give "Counters 5 0 0 1 1".
  Events.push_back("Counters " + std::to_string(counters.Vid) + " " +
                   std::to_string(static_cast<int>(counters.TaskID)) + " " +
                   std::to_string(counters.TurnNo) + " " +
                   std::to_string(static_cast<int>(counters.TaskSubID)) + " " +
                   std::to_string(counters.PageNo));
}

void TRecorderWindow::AddHTTPLog(const std::string& line) {
  Events.push_back("Log " + line);
  Log.push_back(line);
}

void TRecorderWindow::ViewHTTPStatus(const std::string& text) { Statuses.push_back(text); }

void TRecorderWindow::CloseMainWindow() { Events.push_back("Close"); }

void TRecorderWindow::MinimizeMainWindow() { Events.push_back("Minimize"); }

void TRecorderWindow::RestoreMainWindow() { Events.push_back("Restore"); }

// Nothing is started or stopped here; TEngineRig::Run reads the timer's state from the engine
// instead.
void TRecorderWindow::SetTimerEnabled(bool enabled) {
  Events.push_back(enabled ? "Timer on" : "Timer off");
}
