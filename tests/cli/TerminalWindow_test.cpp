/*
 * Drives the terminal window with two string streams in place of the terminal and compares what it
 * writes, control sequences included. Log lines and the status line go to Out, error texts to Err.
 * The window takes its texts in CP932 and writes UTF-8. Whether there is a terminal, its width and
 * the options are chosen per fixture, as they decide what is shown. The last tests cover what the
 * window remembers for its caller: how a job ended and whether the timer was started.
 */
#include "cli/TerminalWindow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

// Back to the first column, then clear to the end of the line: what comes before each drawing of
// the status line.
const std::string kErase = "\r\x1b[K";

struct WindowFixture {
  // Out and Err are declared before Window, so they exist when it is built and outlive it.
  explicit WindowFixture(bool terminal, int width = 80, TCliOptions options = {})
      : Window(Out, Err, terminal, width, options) {
    // The source reads Status at each drawing, so a test changes the line by assigning to Status.
    // It holds a pointer to this fixture, which therefore must stay where it is.
    Window.SetStatusSource([this] { return UTF8ToCP932(Status); });
  }
  std::ostringstream Out, Err;
  std::string Status = "村 1  request 2  next in 7 s";
  TTerminalWindow Window;
};

// Neither the status line nor "Connected." is printed here: the first needs a terminal, the second
// the verbose option.
TEST(TerminalWindowTest, WithoutTerminalOnlyTheLinesInUTF8) {
  WindowFixture f(false);
  f.Window.DrawStatus();
  f.Window.AddHTTPLog(UTF8ToCP932("村 を取得します..."));
  f.Window.ViewHTTPStatus("Connected.");
  f.Window.ShowError(SNotEndedVLog);
  f.Window.DrawStatus();
  f.Window.ClearStatus();
  EXPECT_EQ(f.Out.str(), "村 を取得します...\n");
  EXPECT_EQ(f.Err.str(), "指定した村はまだ終了していません。\n");
}

TEST(TerminalWindowTest, StatusLineStaysBelowTheLog) {
  WindowFixture f(true);
  const std::string status = "村 1  request 2  next in 7 s";
  f.Window.DrawStatus();
  EXPECT_EQ(f.Out.str(), kErase + status);
  f.Window.AddHTTPLog("a");
  f.Status = "村 1  request 2  next in 6 s";
  f.Window.Repaint(TMainControl::EditInterval);
  f.Window.ShowError("e");
  // In order: the status is drawn; "a" erases it, prints and draws it again; Repaint draws the new
  // text; ShowError erases it, writes to Err and draws it again. That last step leaves two
  // erasures side by side, as "e" itself went to the other stream.
  EXPECT_EQ(f.Out.str(), kErase + status + kErase + "a\n" + kErase + status + kErase + f.Status +
                             kErase + kErase + f.Status);
  EXPECT_EQ(f.Err.str(), "e\n");
  f.Out.str("");
  f.Window.ClearStatus();
  f.Window.AddHTTPLog("b");
  // After ClearStatus a log line no longer brings the status back.
  EXPECT_EQ(f.Out.str(), kErase + "b\n");
}

TEST(TerminalWindowTest, StatusLineIsCutToTheTerminalWidthBetweenCharacters) {
  WindowFixture f(true, 8);
  f.Window.DrawStatus();
  // "村 1  r" takes seven columns; the double-byte character counts two.
  EXPECT_EQ(f.Out.str(), kErase + "村 1  r");
  // The second character would need columns 3 and 4, so it is dropped whole and one column stays
  // free. Half-width katakana below count one column each.
  EXPECT_EQ(FitToColumns(UTF8ToCP932("村村"), 3), UTF8ToCP932("村"));
  EXPECT_EQ(FitToColumns(UTF8ToCP932("ｱｲ村"), 3), UTF8ToCP932("ｱｲ"));
}

TEST(TerminalWindowTest, QuietAndVerbose) {
  WindowFixture quiet(true, 80, {true, false, false});
  quiet.Window.DrawStatus();
  quiet.Window.AddHTTPLog("a");
  quiet.Window.ViewHTTPStatus("Connected.");
  quiet.Window.ShowError("e");
  quiet.Window.WriteOutput("summary");
  // Quiet drops the status and the log but keeps errors and WriteOutput. No erasure shows up
  // either, as no status line was drawn.
  EXPECT_EQ(quiet.Out.str(), "summary\n");
  EXPECT_EQ(quiet.Err.str(), "e\n");

  WindowFixture verbose(false, 80, {false, true, false});
  verbose.Window.AddHTTPLog("a");
  verbose.Window.ViewHTTPStatus("Connected.");
  EXPECT_EQ(verbose.Out.str(), "a\nConnected.\n");
}

// The engine tells how a job ended, logs its end and shows the same text in a box: one
// line. A refusal's box is not printed: the runner reports the outcome with the URL.
TEST(TerminalWindowTest, HearsHowTheJobEnded) {
  using K = TJobOutcome::TKind;
  WindowFixture f(false);
  f.Window.AddHTTPLog(SDownloadStopped);
  f.Window.JobEnded({K::Refused, SRobotsDenied, "http://h/kvr/?vid=1"});
  f.Window.ShowInformation(SRobotsDenied);
  EXPECT_NE(f.Window.JobOutcome()->Kind, K::Saved);
  EXPECT_EQ(f.Window.JobOutcome()->Message, SRobotsDenied);

  // Forgets the last job's outcome, so that it can't be taken for the next one's.
  f.Window.BeginJob();
  EXPECT_FALSE(f.Window.JobOutcome());
  f.Window.JobEnded({K::Saved});
  f.Window.AddHTTPLog(SDownloadCompleted);
  f.Window.ShowInformation(SDownloadCompleted);
  EXPECT_EQ(f.Window.JobOutcome()->Kind, K::Saved);
  // The outcome comes from JobEnded alone; the completion text logged and shown afterwards doesn't
  // become its message.
  EXPECT_EQ(f.Window.JobOutcome()->Message, "");
  EXPECT_EQ(f.Out.str(),
            CP932ToUTF8(SDownloadStopped) + "\n" + CP932ToUTF8(SDownloadCompleted) + "\n");
}

// TakeTimerStarted reads the mark and clears it, so one start is reported once. Switching the
// timer off sets no mark.
TEST(TerminalWindowTest, RecordsTheTimerStart) {
  WindowFixture f(false);
  f.Window.SetTimerEnabled(false);
  EXPECT_FALSE(f.Window.TakeTimerStarted());
  f.Window.SetTimerEnabled(true);
  EXPECT_TRUE(f.Window.TakeTimerStarted());
  EXPECT_FALSE(f.Window.TakeTimerStarted());
}

}  // namespace
