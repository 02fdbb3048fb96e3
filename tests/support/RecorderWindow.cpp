#include "RecorderWindow.h"

namespace {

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
  if (OnInformation) OnInformation();
}

void TRecorderWindow::ShowCounters(int vid, int taskID, int turnNo, int taskSubID, int pageNo) {
  Events.push_back("Counters " + std::to_string(vid) + " " + std::to_string(taskID) + " " +
                   std::to_string(turnNo) + " " + std::to_string(taskSubID) + " " +
                   std::to_string(pageNo));
}

void TRecorderWindow::AddHTTPLog(const std::string& line) {
  Events.push_back("Log " + line);
  Log.push_back(line);
}

void TRecorderWindow::ViewHTTPStatus(const std::string& text) { Statuses.push_back(text); }

void TRecorderWindow::CloseMainWindow() { Events.push_back("Close"); }

void TRecorderWindow::MinimizeMainWindow() { Events.push_back("Minimize"); }

void TRecorderWindow::RestoreMainWindow() { Events.push_back("Restore"); }

void TRecorderWindow::SetTimerEnabled(bool enabled) {
  Events.push_back(enabled ? "Timer on" : "Timer off");
}
