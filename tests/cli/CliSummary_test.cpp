#include "cli/CliSummary.h"

#include <gtest/gtest.h>

#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

using O = TCliOutcome;
using namespace std::chrono_literals;

TCliJobReport Job(O outcome, std::string where = "", std::string reason = "",
                  std::string url = "") {
  return {std::move(where), "HN", 7, outcome, std::move(reason), std::move(url)};
}

TEST(CliSummaryTest, CountsFailuresAndWhereTheVillagesAre) {
  TCliSummary summary;
  summary.Jobs = {Job(O::Saved), Job(O::Refused, "b.txt:2", SNotEndedVLog, "http://h/?vid=7"),
                  Job(O::Saved),
                  Job(O::Failed, "b.txt:5", "HTTP/1.1 404 Not Found", "http://h/?vid=7&cmd=vinfo")};
  summary.PassedOver = 2;
  summary.Requests = 38;
  summary.Bytes = 97'400;
  summary.Elapsed = 382s;
  summary.LogFolder = "/home/u/naveko/log/";
  std::vector<std::string> lines;
  for (const std::string& line : SummaryLines(summary)) lines.push_back(CP932ToUTF8(line));
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Summary: 2 saved, 0 skipped as saved, 1 refused, 1 failed, 2 lines passed over",
                "  refused b.txt:2 HN 7: 指定した村はまだ終了していません。: http://h/?vid=7",
                "  failed b.txt:5 HN 7: HTTP/1.1 404 Not Found: http://h/?vid=7&cmd=vinfo",
                "38 requests, 97 kB received in 6 min 22 s",
                "Villages are saved under /home/u/naveko/log/"}));
  summary.IndexPage = "/home/u/naveko/log/index.html";
  EXPECT_EQ(SummaryLines(summary).back(), "Index page: /home/u/naveko/log/index.html");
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
      // A batch that names no village has archived nothing.
      {{}, 0, 1},
      {{}, 3, 1},
  };
  for (const auto& c : cases) {
    TCliSummary summary;
    summary.Jobs = c.Jobs;
    summary.PassedOver = c.PassedOver;
    EXPECT_EQ(summary.ExitStatus(), c.Status) << c.Jobs.size() << " " << c.PassedOver;
  }
}

TEST(CliSummaryTest, Durations) {
  EXPECT_EQ(DurationText(7s), "7 s");
  EXPECT_EQ(DurationText(250s), "4 min 10 s");
  EXPECT_EQ(DurationText(3720s), "1 h 2 min");
}

}  // namespace
