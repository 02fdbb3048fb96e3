// The status line of a running job: which village and day, how many requests of how many,
// the wait, and the time left. The total is estimated from the job's plan as far as it is
// known: the days from the end page, each day's pages as its first page arrives (the mean
// of the days seen so far for the others), the assets as the pages name them. Days are
// counted from 1, the prologue (day 0 of the server) being day 1.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/JobPlan.h"

// Where a job stands, as the engine's counters and queue tell it.
struct TCliJobPosition {
  int Vid = 0;
  std::string Title;  // CP932, the end page's once it has been read
  TTask TaskID = TTask::None;
  int TurnNo = 0;
  TSubTask TaskSubID = TSubTask::Page;
  int PageNo = 0;
  int LastTurn = 0;  // known once the end page has been read
  int LastPage = 0;  // the current day's, known once its first page has been fetched
  int Queued = 0;    // lines waiting in the queue that will make a request
  bool Waiting = false;
  int Countdown = 0;  // seconds until the next request, while Waiting
};

// One running village's part of a status line that several share.
struct TCliLaneStatus {
  std::string Part;      // "HN 1  request 9 of about 20", CP932
  int SecondsLeft = -1;  // -1 while the total is not known
};

struct TCliEstimate {
  int Total = 0;  // requests of the whole job; 0 until the end page has been read
  bool Exact = false;
};

// Follows one job from draw to draw and keeps the page counts of the days seen.
class TCliProgress {
 public:
  void StartJob();
  // Takes note of what the position tells of the plan (the end page read, a day's page
  // count).
  void Observe(const TCliJobPosition& at);
  // The requests of the whole job, with `done` requests made so far; no total until a
  // position observed shows the end page read.
  TCliEstimate Estimate(const TCliJobPosition& at, int done) const;
  // Observes the position, then gives the line: "1 灯台岬の村  day 3 of 5  request 9 of
  // about 20  next in 7 s  about 2 min left" (CP932); interval: seconds between requests.
  std::string StatusText(const TCliJobPosition& at, int done, int interval);
  // The same for a village that runs beside others, as a part of their line.
  TCliLaneStatus LaneStatus(const std::string& serverID, const TCliJobPosition& at, int done,
                            int interval);

 private:
  int DayPages(int day, int mean) const;
  // The counts as of a wait.
  struct TCounts {
    std::string Request;   // "  request 9 of about 20"
    std::string Left;      // "  about 2 min left"
    int SecondsLeft = -1;  // the time of Left
    bool AllMade = false;  // the job ends at the end of this wait
  };
  // Takes the counts of a wait, or of the first draw.
  void Update(const TCliJobPosition& at, int done, int interval);
  TCounts Counts(const TCliJobPosition& at, int done, int interval) const;

  std::map<int, int> FDayPages;
  bool FEndPageRead = false;  // the title and the last day are the village's own
  TCounts FCounts;
};

// "about 2 min left", "about 40 s left".
std::string TimeLeftText(int seconds);
// The status line of villages side by side: their parts, then the time left of the one
// that ends last, once it is known (CP932).
std::string LanesStatusText(const std::vector<TCliLaneStatus>& lanes);
