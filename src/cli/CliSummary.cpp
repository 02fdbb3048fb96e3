#include "cli/CliSummary.h"

#include <algorithm>

#include "archive/LibraryIndex.h"

namespace {

std::string Counted(int count, const char* what) { return std::to_string(count) + " " + what; }

const char* OutcomeWord(TCliOutcome outcome) {
  return outcome == TCliOutcome::Refused ? "refused" : "failed";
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
  lines.push_back("Summary: " + Counted(summary.Count(TCliOutcome::Saved), "saved") + ", " +
                  Counted(summary.Count(TCliOutcome::SkippedAsSaved), "skipped as saved") + ", " +
                  Counted(summary.Count(TCliOutcome::Refused), "refused") + ", " +
                  Counted(summary.Count(TCliOutcome::Failed), "failed") + ", " +
                  Counted(summary.PassedOver,
                          summary.PassedOver == 1 ? "line passed over" : "lines passed over"));
  for (const TCliJobReport& job : summary.Jobs) {
    if (IsArchived(job.Outcome)) continue;
    std::string line = "  " + std::string(OutcomeWord(job.Outcome)) + " ";
    if (!job.Where.empty()) line += job.Where + " ";
    // A report without a village is of the server's list.
    line += job.ID + (job.Vid > 0 ? " " + std::to_string(job.Vid) : "") + ": " +
            FailureText(job.Reason, job.URL);
    lines.push_back(line);
  }
  lines.push_back(
      Counted(static_cast<int>(summary.Requests), summary.Requests == 1 ? "request" : "requests") +
      ", " + ReadableSize(summary.Bytes) + " received in " + DurationText(summary.Elapsed));
  lines.push_back("Villages are saved under " + summary.LogFolder);
  if (!summary.IndexPage.empty()) lines.push_back("Index page: " + summary.IndexPage);
  return lines;
}

std::string DurationText(std::chrono::seconds duration) {
  const long long total = std::max<long long>(duration.count(), 0);
  const long long h = total / 3600, min = total / 60 % 60, s = total % 60;
  if (h > 0) return std::to_string(h) + " h " + std::to_string(min) + " min";
  if (min > 0) return std::to_string(min) + " min " + std::to_string(s) + " s";
  return std::to_string(s) + " s";
}

std::string FailureText(const std::string& reason, const std::string& url) {
  return url.empty() ? reason : reason + ": " + url;
}
