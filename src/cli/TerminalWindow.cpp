#include "cli/TerminalWindow.h"

#include "config/NVKTextCodec.h"

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

TTerminalWindow::TTerminalWindow(std::ostream& out, std::ostream& err, bool statusLine, int width,
                                 const TCliOptions& options)
    : FOut(out),
      FErr(err),
      FStatusLine(statusLine && !options.Quiet),
      FWidth(width),
      FOptions(options) {}

void TTerminalWindow::Repaint(TMainControl) {
  if (FStatusShown) DrawStatus();
}

void TTerminalWindow::ShowCounters(const TJobCounters&) {
  if (FStatusShown) DrawStatus();
}

void TTerminalWindow::AddHTTPLog(const std::string& line) {
  if (!FOptions.Quiet) WriteLine(false, line);
}

// The status texts of the connection change several times a second during a request;
// the log and the status line carry what the user needs, unless more is asked for.
void TTerminalWindow::ViewHTTPStatus(const std::string& text) {
  if (FOptions.Verbose) WriteLine(false, text);
}

void TTerminalWindow::SetTimerEnabled(bool enabled) {
  if (enabled) FTimerStarted = true;
}

void TTerminalWindow::ShowError(const std::string& text) { WriteLine(true, text); }

bool TTerminalWindow::TakeTimerStarted() {
  const bool started = FTimerStarted;
  FTimerStarted = false;
  return started;
}

void TTerminalWindow::DrawStatus() {
  if (!FStatusLine || !FStatusSource) return;
  // A line that wraps could not be redrawn in place.
  const std::string text = FitToColumns(FStatusSource(), FWidth - 1);
  FOut << EraseLine << CP932ToUTF8(text) << std::flush;
  FStatusShown = true;
}

void TTerminalWindow::ClearStatus() {
  EraseStatus();
  FStatusShown = false;
}

void TTerminalWindow::EraseStatus() {
  if (FStatusShown) FOut << EraseLine << std::flush;
}

void TTerminalWindow::WriteLine(bool toErrors, const std::string& text) {
  EraseStatus();
  (toErrors ? FErr : FOut) << CP932ToUTF8(text) << '\n' << std::flush;
  if (FStatusShown) DrawStatus();
}

std::string FitToColumns(const std::string& cp932, int columns) {
  if (columns < 1) return cp932;
  size_t end = 0;
  while (end < cp932.size()) {
    const size_t next = IsCP932LeadByte(static_cast<unsigned char>(cp932[end])) ? end + 2 : end + 1;
    if (next > static_cast<size_t>(columns)) break;
    end = next;
  }
  return cp932.substr(0, end);
}
