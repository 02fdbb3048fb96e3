/*
 * Turns the record of a finished run into its closing text and its exit status. SummaryLines
 * builds the text in a fixed order: the counts, the jobs that were not archived, the lines passed
 * over, an early end, then the traffic and the places where the results lie. It takes the record
 * as it stands and changes nothing in it, while the small formatters below supply the pieces.
 */
#include "cli/CliSummary.h"

#include <algorithm>

#include "archive/LibraryIndex.h"

#include "cli/CliText.h"
#include "config/NVKTextCodec.h"

namespace {

std::string Counted(int count, const char* what) { return std::to_string(count) + " " + what; }

// Meant for jobs that are not archived: a saved one would read "failed" here, so SummaryLines
// skips those before it asks.
const char* OutcomeWord(TCliOutcome outcome) {
  if (outcome == TCliOutcome::Stopped) return "stopped";
  return outcome == TCliOutcome::Refused ? "refused" : "failed";
}

// The summary's lines are CP932; the texts in the user's language, UTF-8.
std::string EarlyEndLine(const TCliEarlyEnd& end) {
  const std::string where = CP932ToUTF8(end.File) + ":" + std::to_string(end.Line);
  const std::string lines =
      TrCount("{1} line", "{1} lines", static_cast<long long>(end.Left.size()));
  const std::string left = CP932ToUTF8(end.File) + ":" + LineRangesText(end.Left);
  if (end.Kind == TCliEarlyEnd::TKind::Exit)
    return UTF8ToCP932(
        TrArgs("Batch ended at {1} (!EXIT) with no village archived; {2} left unread: {3}",
               {where, lines, left}));
  return UTF8ToCP932(TrArgs("Batch ended early at {1} (--stop-on-error); {2} never run: {3}",
                            {where, lines, left}));
}

}  // namespace

int TCliSummary::Count(TCliOutcome outcome) const {
  return static_cast<int>(std::count_if(
      Jobs.begin(), Jobs.end(), [outcome](const auto& job) { return job.Outcome == outcome; }));
}

int TCliSummary::ExitStatus() const {
  // all_of is true for an empty list, hence the separate test for a run without jobs, which earns
  // 1. A stopped job earns 1 as well.
  const bool allArchived = std::all_of(Jobs.begin(), Jobs.end(),
                                       [](const auto& job) { return IsArchived(job.Outcome); });
  return !Jobs.empty() && allArchived && PassedOver.empty() ? 0 : 1;
}

std::vector<std::string> SummaryLines(const TCliSummary& summary) {
  std::vector<std::string> lines;
  // The first five counts cover every outcome, so together they give the number of jobs; lines
  // passed over are no jobs and are counted apart.
  lines.push_back(
      "Summary: " + Counted(summary.Count(TCliOutcome::Saved), "saved") + ", " +
      Counted(summary.Count(TCliOutcome::SkippedAsSaved), "skipped as saved") + ", " +
      Counted(summary.Count(TCliOutcome::Refused), "refused") + ", " +
      Counted(summary.Count(TCliOutcome::Failed), "failed") + ", " +
      UTF8ToCP932(TrCount("{1} stopped", "{1} stopped", summary.Count(TCliOutcome::Stopped))) +
      ", " +
      Counted(static_cast<int>(summary.PassedOver.size()),
              summary.PassedOver.size() == 1 ? "line passed over" : "lines passed over"));
  for (const TCliJobReport& job : summary.Jobs) {
    if (IsArchived(job.Outcome)) continue;
    // With Where "b.txt:3", ID "x" and Vid 12 a failed job reads "  failed b.txt:3 x 12: " and
    // then its reason; with Vid 0 the number is left out.
    std::string line = "  " + std::string(OutcomeWord(job.Outcome)) + " ";
    if (!job.Where.empty()) line += job.Where + " ";
    // A report without a village is of the server's list.
    line += job.ID + (job.Vid > 0 ? " " + std::to_string(job.Vid) : "") + ": " +
            FailureText(job.Reason, job.URL);
    lines.push_back(line);
  }
  for (const TCliLineReport& passed : summary.PassedOver)
    lines.push_back("  " +
                    UTF8ToCP932(TrArgs("passed over {1}: {2}",
                                       {CP932ToUTF8(passed.Where), CP932ToUTF8(passed.Reason)})));
  if (summary.EarlyEnd) lines.push_back(EarlyEndLine(*summary.EarlyEnd));
  lines.push_back(
      Counted(static_cast<int>(summary.Requests), summary.Requests == 1 ? "request" : "requests") +
      ", " + ReadableSize(summary.Bytes) + " received in " + DurationText(summary.Elapsed));
  lines.push_back("Villages are saved under " + summary.LogFolder);
  if (!summary.IndexPage.empty()) lines.push_back("Index page: " + summary.IndexPage);
  return lines;
}

// Needs ascending input. For 3, 4, 5, 8 the inner loop moves last to the 5, giving "3-5", and the
// next round starts at the 8. A repeated number breaks a run, and an empty list gives an empty
// text.
std::string LineRangesText(const std::vector<int>& lines) {
  std::string text;
  for (size_t first = 0; first < lines.size();) {
    size_t last = first;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(lines[first]);
    if (last > first) text += "-" + std::to_string(lines[last]);
    first = last + 1;
  }
  return text;
}

// A negative duration counts as 0. From one hour on the seconds are dropped: 3725 s gives "1 h 2
// min". Hours do not turn into days, so 90000 s gives "25 h 0 min".
std::string DurationText(std::chrono::seconds duration) {
  const long long total = std::max<long long>(duration.count(), 0);
  const long long h = total / 3600, min = total / 60 % 60, s = total % 60;
  if (h > 0) return std::to_string(h) + " h " + std::to_string(min) + " min";
  if (min > 0) return std::to_string(min) + " min " + std::to_string(s) + " s";
  return std::to_string(s) + " s";
}

// Without a URL the reason stands alone, with no colon left hanging after it.
std::string FailureText(const std::string& reason, const std::string& url) {
  return url.empty() ? reason : reason + ": " + url;
}
