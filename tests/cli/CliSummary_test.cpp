/*
 * Checks the closing report of a batch and its exit status on summaries filled in by hand, with no
 * download behind them. The job reports, the lines passed over and an early end go into a
 * TCliSummary; SummaryLines turns it into text, and ExitStatus into the number for the shell. The
 * lines come out in CP932 and are compared in UTF-8. The helpers for line ranges and durations are
 * also tested by themselves.
 */
#include "cli/CliSummary.h"

#include <gtest/gtest.h>

#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

using O = TCliOutcome;
using namespace std::chrono_literals;

// The server and village are the same for every job, so each line about one reads "HN 7"; only the
// outcome and its details vary.
TCliJobReport Job(O outcome, std::string where = "", std::string reason = "",
                  std::string url = "") {
  return {std::move(where), "HN", 7, outcome, std::move(reason), std::move(url)};
}

std::vector<std::string> UTF8Lines(const TCliSummary& summary) {
  std::vector<std::string> lines;
  for (const std::string& line : SummaryLines(summary)) lines.push_back(CP932ToUTF8(line));
  return lines;
}

TEST(CliSummaryTest, CountsFailuresAndWhereTheVillagesAre) {
  TCliSummary summary;
  // The two saved jobs appear in the count alone. The others get a line each, in the order of the
  // jobs, and the lines passed over follow them. The stopped job has no URL, so its line ends
  // after the reason.
  summary.Jobs = {Job(O::Saved), Job(O::Refused, "b.txt:2", SNotEndedVLog, "http://h/?vid=7"),
                  Job(O::Saved),
                  Job(O::Failed, "b.txt:5", "HTTP/1.1 404 Not Found", "http://h/?vid=7&cmd=vinfo"),
                  Job(O::Stopped, "b.txt:6", SDownloadStopped)};
  summary.PassedOver = {{"b.txt:3", "unknown command: !FOO"},
                        {"b.txt:4", "unknown server ID: XX (configured: HN)"}};
  summary.Requests = 38;
  summary.Bytes = 97'400;
  // 382 s is 6 times 60 and 22 more, shown as "6 min 22 s"; the 97,400 bytes above become "97 kB".
  summary.Elapsed = 382s;
  summary.LogFolder = "/home/u/naveko/log/";
  EXPECT_EQ(UTF8Lines(summary),
            (std::vector<std::string>{
                "Summary: 2 saved, 0 skipped as saved, 1 refused, 1 failed, 1 stopped, 2 lines "
                "passed over",
                "  refused b.txt:2 HN 7: 指定した村はまだ終了していません。: http://h/?vid=7",
                "  failed b.txt:5 HN 7: HTTP/1.1 404 Not Found: http://h/?vid=7&cmd=vinfo",
                "  stopped b.txt:6 HN 7: ダウンロードを中止しました。",
                "  passed over b.txt:3: unknown command: !FOO",
                "  passed over b.txt:4: unknown server ID: XX (configured: HN)",
                "38 requests, 97 kB received in 6 min 22 s",
                "Villages are saved under /home/u/naveko/log/"}));
  summary.IndexPage = "/home/u/naveko/log/index.html";
  EXPECT_EQ(SummaryLines(summary).back(), "Index page: /home/u/naveko/log/index.html");
}

// A batch ended before its village lines were all read says where, why, and which lines
// it left, before the requests.
TEST(CliSummaryTest, SaysWhereABatchEndedEarly) {
  using K = TCliEarlyEnd::TKind;
  const struct {
    TCliEarlyEnd End;
    std::string Line;
  } cases[] = {
      {{K::StopOnError, "b.txt", 2, {3, 4, 5, 8}},
       "Batch ended early at b.txt:2 (--stop-on-error); 4 lines never run: b.txt:3-5, 8"},
      {{K::Exit, "b.txt", 3, {4}},
       "Batch ended at b.txt:3 (!EXIT) with no village archived; 1 line left unread: b.txt:4"},
  };
  for (const auto& c : cases) {
    TCliSummary summary;
    summary.EarlyEnd = c.End;
    const std::vector<std::string> lines = UTF8Lines(summary);
    // ASSERT, because the checks below index into the lines and would read past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], c.Line);
    EXPECT_TRUE(lines[2].starts_with("0 requests, ")) << lines[2];
  }
  EXPECT_EQ(LineRangesText({}), "");
  EXPECT_EQ(LineRangesText({7}), "7");
  // Two neighbours are enough for a range: 1 and 2 give "1-2", while 4 stands alone.
  EXPECT_EQ(LineRangesText({1, 2, 4, 6, 7, 8}), "1-2, 4, 6-8");
}

TEST(CliSummaryTest, ExitStatusIsZeroOnlyWhenEveryVillageIsThere) {
  const struct {
    std::vector<TCliJobReport> Jobs;
    int PassedOver;
    int Status;
  } cases[] = {
      {{Job(O::Saved)}, 0, 0},
      {{Job(O::Saved), Job(O::SkippedAsSaved)}, 0, 0},
      {{Job(O::Saved)}, 1, 1},
      {{Job(O::Saved), Job(O::Refused)}, 0, 1},
      {{Job(O::Failed)}, 0, 1},
      {{Job(O::Saved), Job(O::Stopped)}, 0, 1},
      // A batch that names no village has archived nothing.
      {{}, 0, 1},
      {{}, 3, 1},
  };
  for (const auto& c : cases) {
    TCliSummary summary;
    summary.Jobs = c.Jobs;
    // Only the number of entries matters to the status, so they stay empty. One line passed over
    // turns a batch with a saved village from 0 to 1.
    summary.PassedOver.resize(c.PassedOver);
    EXPECT_EQ(summary.ExitStatus(), c.Status) << c.Jobs.size() << " " << c.PassedOver;
  }
}

// 250 s is 4 times 60 and 10 more; 3720 s is an hour and 120 s, given in hours and minutes.
TEST(CliSummaryTest, Durations) {
  EXPECT_EQ(DurationText(7s), "7 s");
  EXPECT_EQ(DurationText(250s), "4 min 10 s");
  EXPECT_EQ(DurationText(3720s), "1 h 2 min");
}

}  // namespace
