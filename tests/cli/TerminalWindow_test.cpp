#include "cli/TerminalWindow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

const std::string kErase = "\r\x1b[K";

struct WindowFixture {
  WindowFixture(bool terminal, int width = 80) : Window(Out, Err, terminal, width) {
    Values.Queued = 2;
    Values.Countdown = 7;
    Values.TimerEnabled = true;
    Window.Attach([this] { return Values; });
    Window.ShowCounters(12, 4, 2, 1, 3);
  }
  std::ostringstream Out, Err;
  TTerminalJobValues Values;
  TTerminalWindow Window;
};

TEST(TerminalWindow, WithoutTerminalOnlyTheLinesInUTF8) {
  WindowFixture f(false);
  f.Window.DrawStatus();
  f.Window.AddHTTPLog(UTF8ToCP932("村 を取得します..."));
  f.Window.ShowInformation(SDownloadCompleted);
  f.Window.ShowError(SNotEndedVLog);
  f.Window.DrawStatus();
  f.Window.ClearStatus();
  EXPECT_EQ(f.Out.str(), "村 を取得します...\nダウンロードを完了しました。\n");
  EXPECT_EQ(f.Err.str(), "指定した村はまだ終了していません。\n");
}

TEST(TerminalWindow, StatusLineStaysBelowTheLog) {
  WindowFixture f(true);
  const std::string status = "village 12  task 4  day 2  page 3  queued 2  next request in 7 s";
  f.Window.DrawStatus();
  EXPECT_EQ(f.Out.str(), kErase + status);
  f.Window.AddHTTPLog("a");
  f.Values.Countdown = 6;
  f.Window.Repaint(TMainControl::EditInterval);
  f.Window.ShowError("e");
  EXPECT_EQ(f.Out.str(), kErase + status + kErase + "a\n" + kErase + status + kErase +
                             status.substr(0, status.size() - 3) + "6 s" + kErase + kErase +
                             status.substr(0, status.size() - 3) + "6 s");
  EXPECT_EQ(f.Err.str(), "e\n");
  f.Out.str("");
  f.Window.ClearStatus();
  f.Window.AddHTTPLog("b");
  EXPECT_EQ(f.Out.str(), kErase + "b\n");
}

TEST(TerminalWindow, StatusLineIsCutToTheTerminalWidth) {
  WindowFixture f(true, 20);
  f.Window.DrawStatus();
  EXPECT_EQ(f.Out.str(), kErase + "village 12  task 4 ");
}

TEST(TerminalWindow, StatusTextByTask) {
  struct TCase {
    int TaskID, TurnNo, TaskSubID, PageNo;
    bool Timer;
    std::string Text;
  } cases[] = {
      {1, 0, 0, 0, true, "village 12  task 1  queued 2  next request in 7 s"},
      {4, 0, 2, 1, true, "village 12  task 4  day 0  memo  queued 2  next request in 7 s"},
      {4, 3, 3, 1, false, "village 12  task 4  day 3  history  queued 2  requesting"},
  };
  for (const TCase& c : cases) {
    WindowFixture f(true);
    f.Values.TimerEnabled = c.Timer;
    f.Window.ShowCounters(12, c.TaskID, c.TurnNo, c.TaskSubID, c.PageNo);
    EXPECT_EQ(f.Window.StatusText(), c.Text);
  }
}

TEST(TerminalWindow, RecordsTheStopCloseAndTimerStart) {
  WindowFixture f(false);
  f.Window.AddHTTPLog(SDownloadStopped);
  EXPECT_FALSE(f.Window.WasJobStopped());
  f.Window.JobStopped();
  EXPECT_TRUE(f.Window.WasJobStopped());
  f.Window.CloseMainWindow();
  EXPECT_TRUE(f.Window.CloseRequested());
  f.Window.SetTimerEnabled(false);
  EXPECT_FALSE(f.Window.TakeTimerStarted());
  f.Window.SetTimerEnabled(true);
  EXPECT_TRUE(f.Window.TakeTimerStarted());
  EXPECT_FALSE(f.Window.TakeTimerStarted());
}

}  // namespace
