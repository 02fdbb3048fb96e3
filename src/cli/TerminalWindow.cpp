#include "cli/TerminalWindow.h"

#include "config/NVKTextCodec.h"
#include "engine/JobPlan.h"

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

TTerminalWindow::TTerminalWindow(std::ostream& out, std::ostream& err, bool statusLine, int width)
    : FOut(out), FErr(err), FStatusLine(statusLine), FWidth(width) {}

void TTerminalWindow::Repaint(TMainControl) {
  if (FStatusShown) DrawStatus();
}

void TTerminalWindow::ShowInformation(const std::string& text) { WriteLine(FOut, text); }

void TTerminalWindow::ShowCounters(int vid, int taskID, int turnNo, int taskSubID, int pageNo) {
  FVid = vid;
  FTaskID = taskID;
  FTurnNo = turnNo;
  FTaskSubID = taskSubID;
  FPageNo = pageNo;
  if (FStatusShown) DrawStatus();
}

void TTerminalWindow::AddHTTPLog(const std::string& line) { WriteLine(FOut, line); }

// The status texts of the connection change several times a second during a request;
// the log and the status line carry what the user needs.
void TTerminalWindow::ViewHTTPStatus(const std::string&) {}

void TTerminalWindow::CloseMainWindow() { FCloseRequested = true; }

void TTerminalWindow::SetTimerEnabled(bool enabled) {
  if (enabled) FTimerStarted = true;
}

void TTerminalWindow::ShowError(const std::string& text) { WriteLine(FErr, text); }

bool TTerminalWindow::TakeTimerStarted() {
  const bool started = FTimerStarted;
  FTimerStarted = false;
  return started;
}

std::string TTerminalWindow::StatusText() const {
  std::string text = "village " + std::to_string(FVid) + "  task " + std::to_string(FTaskID);
  if (static_cast<TTask>(FTaskID) == TTask::Days) {
    text += "  day " + std::to_string(FTurnNo);
    const TSubTask sub = static_cast<TSubTask>(FTaskSubID);
    text += sub == TSubTask::Page      ? "  page " + std::to_string(FPageNo)
            : sub == TSubTask::Memo    ? "  memo"
            : sub == TSubTask::History ? "  history"
                                       : "";
  }
  if (FValues) {
    const TTerminalJobValues values = FValues();
    text += "  queued " + std::to_string(values.Queued);
    text += values.TimerEnabled ? "  next request in " + std::to_string(values.Countdown) + " s"
                                : "  requesting";
  }
  return text;
}

void TTerminalWindow::DrawStatus() {
  if (!FStatusLine) return;
  std::string text = StatusText();
  // A line that wraps could not be redrawn in place.
  if (FWidth > 1 && static_cast<int>(text.size()) > FWidth - 1) text.resize(FWidth - 1);
  FOut << EraseLine << text << std::flush;
  FStatusShown = true;
}

void TTerminalWindow::ClearStatus() {
  EraseStatus();
  FStatusShown = false;
}

void TTerminalWindow::EraseStatus() {
  if (FStatusShown) FOut << EraseLine << std::flush;
}

void TTerminalWindow::WriteLine(std::ostream& stream, const std::string& text) {
  EraseStatus();
  stream << CP932ToUTF8(text) << '\n' << std::flush;
  if (FStatusShown) DrawStatus();
}
