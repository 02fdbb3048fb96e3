#include "cli/CliProgress.h"

#include <algorithm>

namespace {

// A day's memo and history pages.
constexpr int DayExtras = 2;

}  // namespace

void TCliProgress::StartJob() {
  FDayPages.clear();
  FEndPageRead = false;
  FCounts = {};
}

int TCliProgress::DayPages(int day, int mean) const {
  const auto known = FDayPages.find(day);
  return known == FDayPages.end() ? mean : known->second;
}

void TCliProgress::Observe(const TCliJobPosition& at) {
  // The first wait of the end page's task follows its request: the title and the last day
  // are the village's from then on, while its assets are fetched too.
  if (at.TaskID > TTask::EndPage || (at.TaskID == TTask::EndPage && at.Waiting))
    FEndPageRead = true;
  // Between two requests of a day its first page has been read, and with it its pages.
  if (at.TaskID == TTask::Days && at.Waiting) FDayPages[at.TurnNo] = std::max(at.LastPage, 1);
}

TCliEstimate TCliProgress::Estimate(const TCliJobPosition& at, int done) const {
  if (at.TaskID == TTask::Done) return {done, true};
  if (!FEndPageRead) return {};
  int sum = 0;
  for (const auto& [day, pages] : FDayPages) sum += pages;
  const int mean = FDayPages.empty() ? 1
                                     : (sum + static_cast<int>(FDayPages.size()) / 2) /
                                           static_cast<int>(FDayPages.size());
  const int days = std::max(at.LastTurn, 0) + 1;
  // The lines that the plan has not yet put in the queue: the information page after the
  // end page, then the days.
  int later = at.TaskID == TTask::EndPage ? 1 : 0;
  int firstDay = 0;
  if (at.TaskID == TTask::Days) {
    firstDay = at.TurnNo + 1;
    if (at.TaskSubID == TSubTask::Page)
      later = std::max(DayPages(at.TurnNo, mean) - at.PageNo, 0) + DayExtras;
    else if (at.TaskSubID == TSubTask::Memo)
      later = 1;
  }
  for (int day = firstDay; day < days; ++day) later += DayPages(day, mean) + DayExtras;
  // Nothing more can turn up once the last page has been read.
  const bool exact = later == 0 && at.TaskID == TTask::Days && at.Waiting;
  return {done + at.Queued + later, exact};
}

void TCliProgress::Update(const TCliJobPosition& at, int done, int interval) {
  // In mid-step the counts move (a line taken, a request counted, the plan moved on): the
  // line keeps those of the wait before the step until the next wait.
  if (at.Waiting || FCounts.Request.empty()) {
    Observe(at);
    FCounts = Counts(at, done, interval);
  }
}

std::string TCliProgress::StatusText(const TCliJobPosition& at, int done, int interval) {
  Update(at, done, interval);
  std::string text =
      FEndPageRead && !at.Title.empty() ? at.Title : "village " + std::to_string(at.Vid);
  if (at.TaskID == TTask::Days)
    text += "  day " + std::to_string(at.TurnNo + 1) + " of " +
            std::to_string(std::max(at.LastTurn, 0) + 1);
  text += FCounts.Request;
  if (!at.Waiting)
    text += FCounts.AllMade ? "  finishing" : "  requesting";
  else
    text += (FCounts.AllMade ? "  ends in " : "  next in ") + std::to_string(at.Countdown) + " s";
  return text + FCounts.Left;
}

TCliLaneStatus TCliProgress::LaneStatus(const std::string& serverID, const TCliJobPosition& at,
                                        int done, int interval) {
  Update(at, done, interval);
  return {serverID + " " + std::to_string(at.Vid) + FCounts.Request, FCounts.SecondsLeft};
}

TCliProgress::TCounts TCliProgress::Counts(const TCliJobPosition& at, int done,
                                           int interval) const {
  const TCliEstimate estimate = Estimate(at, done);
  TCounts counts;
  counts.AllMade = estimate.Exact && done >= estimate.Total;
  // The request counted is the one to come, or the last one once all are made.
  const int current = counts.AllMade ? done : done + 1;
  counts.Request = "  request " + std::to_string(current);
  if (estimate.Total > 0) {
    counts.Request += (estimate.Exact ? " of " : " of about ") +
                      std::to_string(std::max(estimate.Total, current));
    // Each request left waits its interval after the one before, and the job ends one
    // interval after its last request.
    const int left = std::max(estimate.Total - done, 0);
    counts.SecondsLeft = at.Countdown + left * interval;
    counts.Left = "  " + TimeLeftText(counts.SecondsLeft);
  }
  return counts;
}

std::string TimeLeftText(int seconds) {
  if (seconds < 60) return "about " + std::to_string(seconds) + " s left";
  return "about " + std::to_string((seconds + 30) / 60) + " min left";
}

std::string LanesStatusText(const std::vector<TCliLaneStatus>& lanes) {
  std::string text;
  int longest = -1;
  for (const TCliLaneStatus& lane : lanes) {
    text += (text.empty() ? "" : " | ") + lane.Part;
    longest = std::max(longest, lane.SecondsLeft);
  }
  return longest < 0 ? text : text + "  " + TimeLeftText(longest);
}
