/*
 * Turns a server and a village number into the ordered requests of one job. After StartDownload
 * the counters stand before the first task, so NextTask has to run before AddTaskURLs queues
 * anything. AddTaskURLs and PageName both read the current counters, which keeps a page's address
 * and its file name in step as long as the counters do not move between the two calls.
 */
#include "engine/JobPlan.h"

#include "archive/VillageFolders.h"
#include "engine/PageNames.h"
#include "engine/QueryFormat.h"
#include "web/NVKWebUtils.h"

std::string RobotsURL(const std::string& url) {
  TURLElements elements = SplitURL(url);
  elements.Path = "/robots.txt";
  elements.Query.clear();
  elements.Fragment.clear();
  return NormalizeURL(elements);
}

std::string QueueLine(const TQueueEntry& entry) {
  switch (entry.Kind) {
    case TQueueKind::Robots:
      return "[robots], " + entry.URL;
    case TQueueKind::VLog:
      return "[VLog], " + entry.URL;
    case TQueueKind::Image:
      return "[Image], " + entry.URL;
    case TQueueKind::CSS:
      return "[CSS], " + entry.URL;
    case TQueueKind::JS:
      return "[JS], " + entry.URL;
  }
  // Reached only by a Kind outside the enumerators.
  return entry.URL;
}

void TJobPlan::StartDownload(const TKVRServer& server, int vid) {
  FServer = server;
  FServerID = server.ID;
  FTaskID = TTask::None;
  FTurnNo = 0;
  FTaskSubID = TSubTask::Page;
  FPageNo = 1;
  FLastTurn = 0;
  FLastPage = 0;
  FVid = vid;

  TVillageURLs urls = VillageURLs(server, vid);
  FVillageURL = std::move(urls.VillageURL);
  FBaseURL = std::move(urls.BaseURL);
}

// With FLastTurn 1 and FLastPage 2, the days run as day 0 page 1, page 2, memo, history, then the
// same for day 1. The next step makes FTurnNo 2 and sets Done, still returning true; only the call
// after that returns false.
bool TJobPlan::NextTask() {
  switch (FTaskID) {
    case TTask::Done:
      return false;
    case TTask::Days:
      if (FTaskSubID == TSubTask::Page) {
        ++FPageNo;
        // FLastPage is read at each step and not reset for a new day. While it is 0, the memo
        // follows page 1 at once.
        if (FPageNo > FLastPage) FTaskSubID = TSubTask::Memo;
      } else if (FTaskSubID == TSubTask::Memo) {
        FTaskSubID = TSubTask::History;
      } else {
        ++FTurnNo;
        FPageNo = 1;
        FTaskSubID = TSubTask::Page;
        if (FTurnNo > FLastTurn) FTaskID = TTask::Done;
      }
      return true;
    default:
      // Steps through the enumerators by number, so their values must stay consecutive. Days is
      // entered with the day 0 and page 1 that StartDownload set.
      FTaskID = static_cast<TTask>(static_cast<int>(FTaskID) + 1);
      return true;
  }
}

void TJobPlan::AddTaskURLs() {
  const std::string& village = FVillageURL;
  switch (FTaskID) {
    case TTask::Robots:
      FQueue.push_back({TQueueKind::Robots, RobotsURL(village)});
      return;
    case TTask::EndPage:
      FQueue.push_back({TQueueKind::VLog, village});
      return;
    case TTask::VInfo:
      FQueue.push_back({TQueueKind::VLog, village + "&cmd=vinfo"});
      return;
    case TTask::Days: {
      // Built before the push, so a throw leaves the queue untouched. Additions begin with "&",
      // which needs a village URL that already has a query.
      const std::string query =
          FTaskSubID == TSubTask::Page
              ? DayPageQuery(FServer, FTurnNo, FPageNo)
              : DayQuery(FServer, FTurnNo) +
                    (FTaskSubID == TSubTask::Memo ? "&cmd=memo" : "&cmd=hist");
      FQueue.push_back({TQueueKind::VLog, village + "&" + query});
      return;
    }
    case TTask::None:
    case TTask::Done:
      return;
  }
}

TQueueEntry TJobPlan::TakeNextURL() {
  TQueueEntry entry = std::move(FQueue.front());
  FQueue.pop_front();
  return entry;
}

void TJobPlan::Append(const std::vector<TQueueEntry>& entries) {
  FQueue.insert(FQueue.end(), entries.begin(), entries.end());
}

std::string TJobPlan::PageName() const {
  switch (FTaskID) {
    case TTask::EndPage:
      return EndPageName;
    case TTask::VInfo:
      return VInfoName;
    case TTask::Days: {
      const std::string turn = std::to_string(FTurnNo);
      switch (FTaskSubID) {
        case TSubTask::Page:
          return DayPageName(turn, std::to_string(FPageNo));
        case TSubTask::Memo:
          return DayPageName(turn, MemoName);
        case TSubTask::History:
          return DayPageName(turn, MemoHistName);
      }
      break;
    }
    default:
      break;
  }
  // None, Robots and Done have no village page and get this name.
  return ErrorPageName;
}

TJobCounters TJobPlan::Counters() const {
  // The values are matched by position, so their order must follow the fields of TJobCounters.
  return {FVid, FTaskID, FTurnNo, FTaskSubID, FPageNo, FLastTurn, FLastPage};
}
