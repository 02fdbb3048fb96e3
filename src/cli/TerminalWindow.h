// The main window of naveko-cli: the engine's window interface on a terminal. The HTTP LOG
// and the information boxes go to the output stream, the application's error box to the
// error stream, all in UTF-8. On a terminal one status line stays below the log and is
// redrawn in place; elsewhere the output holds the lines alone, without control codes.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "engine/MainWindowState.h"

// What the status line shows of the engine besides the counters.
struct TTerminalJobValues {
  std::size_t Queued = 0;
  bool TimerEnabled = false;
  int Countdown = 0;
};

class TTerminalWindow : public INVKMainWindow {
 public:
  // statusLine: the output is a terminal of `width` columns.
  TTerminalWindow(std::ostream& out, std::ostream& err, bool statusLine, int width);

  // Where the status line reads the engine's values.
  void Attach(std::function<TTerminalJobValues()> values) { FValues = std::move(values); }

  void Repaint(TMainControl control) override;
  void ShowInformation(const std::string& text) override;
  void ShowCounters(int vid, int taskID, int turnNo, int taskSubID, int pageNo) override;
  void AddHTTPLog(const std::string& line) override;
  void ViewHTTPStatus(const std::string& text) override;
  void CloseMainWindow() override;
  // A terminal has no window to minimise or restore.
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  void SetTimerEnabled(bool enabled) override;
  void JobStopped() override { FJobStopped = true; }

  // The application's error box.
  void ShowError(const std::string& text);
  // One line of the program's own output, such as the server list.
  void WriteOutput(const std::string& text) { WriteLine(FOut, text); }
  // Draws the status line anew; from then on it stays below the log until ClearStatus.
  void DrawStatus();
  void ClearStatus();
  // The status line's text: village, task, day and page, queued lines, seconds to wait.
  std::string StatusText() const;

  bool CloseRequested() const { return FCloseRequested; }
  // The stop routine ran: a job was stopped before its end.
  bool WasJobStopped() const { return FJobStopped; }
  // True once after each time the timer was switched on.
  bool TakeTimerStarted();

 private:
  void WriteLine(std::ostream& stream, const std::string& text);
  void EraseStatus();

  std::ostream& FOut;
  std::ostream& FErr;
  const bool FStatusLine;
  const int FWidth;
  std::function<TTerminalJobValues()> FValues;
  bool FStatusShown = false;
  bool FCloseRequested = false;
  bool FJobStopped = false;
  bool FTimerStarted = false;
  int FVid = 0, FTaskID = 0, FTurnNo = 0, FTaskSubID = 0, FPageNo = 0;
};
