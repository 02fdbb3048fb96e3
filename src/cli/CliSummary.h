// What a get or batch run did, told at its end, and the exit status it earns.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

enum class TCliOutcome {
  Saved,
  SkippedAsSaved,  // a village already saved whole (batch --resume)
  Refused,         // not ended, or robots.txt forbids it
  Failed,
  Stopped,  // by a stop signal: no failure of the village's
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

// A batch line that was not carried out.
struct TCliLineReport {
  std::string Where;   // "FILE:LINE", CP932
  std::string Reason;  // CP932
};

// A batch that ended before its village lines were all read: where, why, and the lines it
// left.
struct TCliEarlyEnd {
  enum class TKind {
    StopOnError,  // at its first line not saved, with village lines after it
    Exit,         // at "!EXIT", before any village line and with some after it
  };
  TKind Kind = TKind::StopOnError;
  std::string File;       // the batch file, CP932
  int Line = 0;           // the line it ended at
  std::vector<int> Left;  // the village lines never run, in order
};

struct TCliSummary {
  std::vector<TCliJobReport> Jobs;
  std::vector<TCliLineReport> PassedOver;  // in the order of the file
  std::optional<TCliEarlyEnd> EarlyEnd;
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

// "3-5, 8": line numbers in ascending order, a run of consecutive ones as its first and last.
std::string LineRangesText(const std::vector<int>& lines);
// "1 h 2 min", "4 min 10 s", "7 s".
std::string DurationText(std::chrono::seconds duration);
// A job's failure line: the system's message, then the URL.
std::string FailureText(const std::string& reason, const std::string& url);
