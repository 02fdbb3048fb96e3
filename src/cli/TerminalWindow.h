// The main window of naveko-cli: the engine's window interface on a terminal. The HTTP LOG
// goes to the output stream, the failures to the error stream, all in UTF-8. On a terminal
// one status line stays below the log and is redrawn in place; elsewhere the output holds
// the lines alone, without control codes.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/CliCommand.h"
#include "engine/EngineContract.h"

class TTerminalWindow : public INVKMainWindow {
 public:
  // statusLine: the output is a terminal of `width` columns. Quiet leaves out the log and
  // the status line; Verbose adds the HTTP client's status texts.
  TTerminalWindow(std::ostream& out, std::ostream& err, bool statusLine, int width,
                  const TCliOptions& options = {});

  void Repaint(TMainControl control) override;
  // A box says what the log or the job's outcome says: it is not printed.
  void ShowInformation(const std::string&) override {}
  void ShowCounters(const TJobCounters& counters) override;
  void AddHTTPLog(const std::string& line) override;
  void ViewHTTPStatus(const std::string& text) override;
  // naveko-cli reads its batch itself: "!EXIT" never reaches the engine.
  void CloseMainWindow() override {}
  // A terminal has no window to minimise or restore.
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  void SetTimerEnabled(bool enabled) override;
  void JobEnded(const TJobOutcome& outcome) override { FJobOutcome = outcome; }

  // A failure, on the error stream.
  void ShowError(const std::string& text);
  // One line of the program's own output, such as the server list or the summary.
  void WriteOutput(const std::string& text) { WriteLine(false, text); }
  // The text of the status line, asked for at each redraw (CP932).
  void SetStatusSource(std::function<std::string()> source) { FStatusSource = std::move(source); }
  // Draws the status line anew; from then on it stays below the log until ClearStatus.
  virtual void DrawStatus();
  virtual void ClearStatus();

  // A job of the server starts: the outcome of the last one is forgotten.
  void BeginJob(const std::string& serverID = {}) {
    FJobOutcome.reset();
    FJobServerID = serverID;
  }
  // The server ID of the job begun last (CP932).
  const std::string& JobServerID() const { return FJobServerID; }
  // How the job ended, once the engine has told it.
  const std::optional<TJobOutcome>& JobOutcome() const { return FJobOutcome; }
  // True once after each time the timer was switched on.
  bool TakeTimerStarted();

 protected:
  // One line on the output or the error stream, below which the status line stays.
  virtual void WriteLine(bool toErrors, const std::string& text);

 private:
  void EraseStatus();

  std::ostream& FOut;
  std::ostream& FErr;
  const bool FStatusLine;
  const int FWidth;
  const TCliOptions FOptions;
  std::function<std::string()> FStatusSource;
  bool FStatusShown = false;
  bool FTimerStarted = false;
  std::optional<TJobOutcome> FJobOutcome;
  std::string FJobServerID;
};

// The text cut to at most `columns` bytes without splitting a double-byte character; a
// CP932 text's bytes are the columns it takes on a terminal.
std::string FitToColumns(const std::string& cp932, int columns);
