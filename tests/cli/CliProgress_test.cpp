#include "cli/CliProgress.h"

#include <gtest/gtest.h>

#include "config/NVKTextCodec.h"

namespace {

// A village of days 0 to 3 with 1, 1, 2 and 1 pages, whose end page names four assets: 20
// requests in all. Each position is one between two requests, as the status line sees it.
TCliJobPosition At(int task, int turn, int sub, int page, int lastPage, int queued,
                   int countdown = 7) {
  TCliJobPosition at;
  at.Vid = 1;
  at.Title = UTF8ToCP932("1 灯台岬の村");
  at.TaskID = static_cast<TTask>(task);
  at.TurnNo = turn;
  at.TaskSubID = static_cast<TSubTask>(sub);
  at.PageNo = page;
  at.LastTurn = task >= 2 ? 3 : 0;
  at.LastPage = lastPage;
  at.Queued = queued;
  at.Waiting = true;
  at.Countdown = countdown;
  return at;
}

TEST(CliProgressTest, StatusLineFollowsTheJobAndItsEstimate) {
  const struct {
    TCliJobPosition At;
    int Done;
    std::string Text;
  } steps[] = {
      {At(1, 0, 1, 1, 0, 0), 1, "village 1  request 2  next in 7 s"},
      // The end page gave the title and the last day; its assets are queued, the information
      // page and the days are to come, a day's pages guessed as 1.
      {At(2, 0, 1, 1, 0, 3), 3,
       "1 灯台岬の村  request 4 of about 19  next in 7 s  about 3 min left"},
      {At(3, 0, 1, 1, 0, 0), 7,
       "1 灯台岬の村  request 8 of about 19  next in 7 s  about 2 min left"},
      // Days count from 1: the prologue is day 1.
      {At(4, 0, 1, 1, 0, 0), 8,
       "1 灯台岬の村  day 1 of 4  request 9 of about 19  next in 7 s  about 2 min left"},
      {At(4, 1, 3, 2, 0, 0), 13,
       "1 灯台岬の村  day 2 of 4  request 14 of about 19  next in 7 s  about 1 min left"},
      // Day 2's first page names a second page.
      {At(4, 2, 1, 1, 2, 0), 14,
       "1 灯台岬の村  day 3 of 4  request 15 of about 20  next in 7 s  about 1 min left"},
      {At(4, 3, 2, 2, 0, 0, 3), 19,
       "1 灯台岬の村  day 4 of 4  request 20 of about 20  next in 3 s  about 13 s left"},
      // After the last page nothing more can turn up.
      {At(4, 3, 3, 2, 0, 0, 9), 20,
       "1 灯台岬の村  day 4 of 4  request 20 of 20  ends in 9 s  "
       "about 9 s left"},
  };
  TCliProgress progress;
  progress.StartJob();
  for (const auto& step : steps) {
    EXPECT_EQ(CP932ToUTF8(progress.StatusText(step.At, step.Done, 10)), step.Text);
  }
}

TEST(CliProgressTest, UnknownDaysTakeTheMeanOfTheDaysSeen) {
  TCliProgress progress;
  progress.StartJob();
  progress.Observe(At(4, 0, 2, 4, 3, 0));
  progress.Observe(At(4, 1, 1, 1, 5, 0));
  // Day 1: pages 2 to 5 and the memo and history pages to come; days 2 and 3: 4 pages each.
  const TCliEstimate estimate = progress.Estimate(At(4, 1, 1, 1, 5, 2), 10);
  EXPECT_EQ(estimate.Total, 10 + 2 + 6 + 2 * 6);
  EXPECT_FALSE(estimate.Exact);
  // A new job forgets the days of the one before, and has no total before its end page.
  progress.StartJob();
  EXPECT_EQ(progress.Estimate(At(3, 0, 1, 1, 0, 0), 3).Total, 0);
  progress.Observe(At(3, 0, 1, 1, 0, 0));
  EXPECT_EQ(progress.Estimate(At(3, 0, 1, 1, 0, 0), 3).Total, 3 + 4 * 3);
}

TEST(CliProgressTest, DuringARequestAndWithoutDays) {
  TCliJobPosition at = At(4, 0, 1, 1, 0, 0);
  at.Waiting = false;
  at.Countdown = 0;
  at.LastTurn = -1;  // the end page named no day: day 0 alone
  TCliProgress progress;
  progress.StartJob();
  EXPECT_EQ(CP932ToUTF8(progress.StatusText(at, 8, 10)),
            "1 灯台岬の村  day 1 of 1  request 9 of about 10  requesting  about 20 s left");
  // The counts of the last wait stay while a step runs.
  at.Waiting = true;
  progress.StatusText(at, 8, 10);
  at.Waiting = false;
  at.TaskSubID = TSubTask::Memo;
  at.Queued = 5;
  EXPECT_EQ(CP932ToUTF8(progress.StatusText(at, 9, 10)),
            "1 灯台岬の村  day 1 of 1  request 9 of about 10  requesting  about 20 s left");
  EXPECT_EQ(TimeLeftText(59), "about 59 s left");
  EXPECT_EQ(TimeLeftText(150), "about 3 min left");
}

}  // namespace
