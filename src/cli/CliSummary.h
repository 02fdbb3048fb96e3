// What a get or batch run did, told at its end, and the exit status it earns.
#pragma once

#include <chrono>
#include <string>
#include <vector>

enum class TCliOutcome {
  Saved,
  SkippedAsSaved,  // a village already saved whole (batch --resume)
  Refused,         // not ended, or robots.txt forbids it
  Failed,
};

// Saved now or before: the village is in the archive.
inline bool IsArchived(TCliOutcome outcome) {
  return outcome == TCliOutcome::Saved || outcome == TCliOutcome::SkippedAsSaved;
}

struct TCliJobReport {
  std::string Where;  // "FILE:LINE" of a batch line, empty for get; CP932
  std::string ID;     // CP932
  int Vid = 0;        // 0 for the server's list of villages
  TCliOutcome Outcome = TCliOutcome::Saved;
  std::string Reason;  // the system's message, CP932; empty when saved
  std::string URL;     // the URL that failed or was refused
};

struct TCliSummary {
  std::vector<TCliJobReport> Jobs;
  int PassedOver = 0;  // batch lines that were not carried out
  long long Requests = 0;
  long long Bytes = 0;
  std::chrono::seconds Elapsed{0};
  std::string LogFolder;  // where the villages are, CP932
  std::string IndexPage;  // the library's index page, empty when there is none

  int Count(TCliOutcome outcome) const;
  // 0 when there was a job, every job was saved or skipped as saved and no line was passed
  // over, else 1.
  int ExitStatus() const;
};

// The summary as printed, one text per line, CP932.
std::vector<std::string> SummaryLines(const TCliSummary& summary);

// "1 h 2 min", "4 min 10 s", "7 s".
std::string DurationText(std::chrono::seconds duration);
// A job's failure line: the system's message, then the URL.
std::string FailureText(const std::string& reason, const std::string& url);
