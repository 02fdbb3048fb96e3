#include "cli/CliSummary.h"

#include <algorithm>

#include "archive/LibraryIndex.h"
#include "cli/CliText.h"

namespace {

std::string OutcomeWord(TCliOutcome outcome) {
  if (outcome == TCliOutcome::Stopped) return Tr("stopped");
  return outcome == TCliOutcome::Refused ? Tr("refused") : Tr("failed");
}

std::string EarlyEndLine(const TCliEarlyEnd& end) {
  const std::string where = end.File + ":" + std::to_string(end.Line);
  const std::string lines =
      TrCount("{1} line", "{1} lines", static_cast<long long>(end.Left.size()));
  const std::string left = end.File + ":" + LineRangesText(end.Left);
  if (end.Kind == TCliEarlyEnd::TKind::Exit)
    return TrArgs("Batch ended at {1} (!EXIT) with no village archived; {2} left unread: {3}",
                  {where, lines, left});
  return TrArgs("Batch ended early at {1} (--stop-on-error); {2} never run: {3}",
                {where, lines, left});
}

}  // namespace

int TCliSummary::Count(TCliOutcome outcome) const {
  return static_cast<int>(std::count_if(
      Jobs.begin(), Jobs.end(), [outcome](const auto& job) { return job.Outcome == outcome; }));
}

int TCliSummary::ExitStatus() const {
  const bool allArchived = std::all_of(Jobs.begin(), Jobs.end(),
                                       [](const auto& job) { return IsArchived(job.Outcome); });
  return !Jobs.empty() && allArchived && PassedOver.empty() ? 0 : 1;
}

std::vector<std::string> SummaryLines(const TCliSummary& summary) {
  std::vector<std::string> lines;
  const auto count = [&](TCliOutcome outcome) { return std::to_string(summary.Count(outcome)); };
  lines.push_back(
      TrArgs("Summary: {1} saved, {2} skipped as saved, {3} refused, {4} failed, {5} stopped, {6}",
             {count(TCliOutcome::Saved), count(TCliOutcome::SkippedAsSaved),
              count(TCliOutcome::Refused), count(TCliOutcome::Failed), count(TCliOutcome::Stopped),
              TrCount("{1} line passed over", "{1} lines passed over",
                      static_cast<long long>(summary.PassedOver.size()))}));
  for (const TCliJobReport& job : summary.Jobs) {
    if (IsArchived(job.Outcome)) continue;
    std::string line = "  " + OutcomeWord(job.Outcome) + " ";
    if (!job.Where.empty()) line += job.Where + " ";
    // A report without a village is of the server's list.
    line += job.ID + (job.Vid > 0 ? " " + std::to_string(job.Vid) : "") + ": " +
            FailureText(job.Reason, job.URL);
    lines.push_back(line);
  }
  for (const TCliLineReport& passed : summary.PassedOver)
    lines.push_back("  " + TrArgs("passed over {1}: {2}", {passed.Where, passed.Reason}));
  if (summary.EarlyEnd) lines.push_back(EarlyEndLine(*summary.EarlyEnd));
  lines.push_back(TrArgs("{1}, {2} received in {3}",
                         {TrCount("{1} request", "{1} requests", summary.Requests),
                          ReadableSize(summary.Bytes), DurationText(summary.Elapsed)}));
  lines.push_back(TrArgs("Villages are saved under {1}", {summary.LogFolder}));
  if (!summary.IndexPage.empty()) lines.push_back(TrArgs("Index page: {1}", {summary.IndexPage}));
  return lines;
}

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

std::string DurationText(std::chrono::seconds duration) {
  const long long total = std::max<long long>(duration.count(), 0);
  const long long h = total / 3600, min = total / 60 % 60, s = total % 60;
  if (h > 0) return TrArgs("{1} h {2} min", {std::to_string(h), std::to_string(min)});
  if (min > 0) return TrArgs("{1} min {2} s", {std::to_string(min), std::to_string(s)});
  return TrArgs("{1} s", {std::to_string(s)});
}

std::string FailureText(const std::string& reason, const std::string& url) {
  return url.empty() ? reason : reason + ": " + url;
}
