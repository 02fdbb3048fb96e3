#pragma once
// A main window that records what the engine asks of it, in order, for the tests.

#include <functional>
#include <string>
#include <vector>

#include "engine/EngineContract.h"

class TRecorderWindow : public INVKMainWindow {
 public:
  void Repaint(TMainControl control) override;
  void ShowInformation(const std::string& text) override;
  void ShowCounters(const TJobCounters& counters) override;
  void AddHTTPLog(const std::string& line) override;
  void ViewHTTPStatus(const std::string& text) override;
  void CloseMainWindow() override;
  void MinimizeMainWindow() override;
  void RestoreMainWindow() override;
  void SetTimerEnabled(bool enabled) override;
  void JobEnded(const TJobOutcome& outcome) override { Outcomes.push_back(outcome); }
  void BatchEnded() override { ++BatchEnds; }

  // Every call but the status texts, as "Repaint EditURL", "Info <text>",
  // "Counters 5 0 0 1 1", "Log <line>", "Close", "Minimize", "Restore", "Timer on/off".
  std::vector<std::string> Events;
  std::vector<std::string> Log;          // the HTTP LOG, CP932
  std::vector<std::string> Information;  // texts of the information boxes, CP932
  std::vector<std::string> Statuses;     // the HTTP client's status texts
  std::vector<TJobOutcome> Outcomes;     // how each job ended
  int BatchEnds = 0;
  // Called inside ShowInformation, as a user reading the box would look at the window.
  std::function<void()> OnInformation;
};
