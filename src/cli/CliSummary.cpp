#include "cli/CliSummary.h"

#include <algorithm>
#include <cstdio>

#include "cli/CliText.h"

namespace {

std::string OutcomeWord(TCliOutcome outcome) {
  return outcome == TCliOutcome::Refused ? Tr("refused") : Tr("failed");
}

}  // namespace

int TCliSummary::Count(TCliOutcome outcome) const {
  return static_cast<int>(std::count_if(
      Jobs.begin(), Jobs.end(), [outcome](const auto& job) { return job.Outcome == outcome; }));
}

int TCliSummary::ExitStatus() const {
  const bool allArchived = std::all_of(Jobs.begin(), Jobs.end(),
                                       [](const auto& job) { return IsArchived(job.Outcome); });
  return !Jobs.empty() && allArchived && PassedOver == 0 ? 0 : 1;
}

std::vector<std::string> SummaryLines(const TCliSummary& summary) {
  std::vector<std::string> lines;
  const auto count = [&](TCliOutcome outcome) { return std::to_string(summary.Count(outcome)); };
  lines.push_back(
      TrArgs("Summary: {1} saved, {2} skipped as saved, {3} refused, {4} failed, {5}",
             {count(TCliOutcome::Saved), count(TCliOutcome::SkippedAsSaved),
              count(TCliOutcome::Refused), count(TCliOutcome::Failed),
              TrCount("{1} line passed over", "{1} lines passed over", summary.PassedOver)}));
  for (const TCliJobReport& job : summary.Jobs) {
    if (IsArchived(job.Outcome)) continue;
    std::string line = "  " + OutcomeWord(job.Outcome) + " ";
    if (!job.Where.empty()) line += job.Where + " ";
    // A report without a village is of the server's list.
    line += job.ID + (job.Vid > 0 ? " " + std::to_string(job.Vid) : "") + ": " +
            FailureText(job.Reason, job.URL);
    lines.push_back(line);
  }
  lines.push_back(TrArgs("{1}, {2} received in {3}",
                         {TrCount("{1} request", "{1} requests", summary.Requests),
                          ByteCountText(summary.Bytes), DurationText(summary.Elapsed)}));
  lines.push_back(TrArgs("Villages are saved under {1}", {summary.LogFolder}));
  if (!summary.IndexPage.empty()) lines.push_back(TrArgs("Index page: {1}", {summary.IndexPage}));
  return lines;
}

std::string ByteCountText(long long bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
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
