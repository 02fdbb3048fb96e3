#pragma once
// The plan of the one download job: the server and village, the task counters, the village
// and base URLs, and the download queue. It holds no window and makes no request; the
// download step drives it.

#include <deque>
#include <string>
#include <vector>

#include "config/NVKIniFile.h"

// The tasks of a job, in the order in which they run.
enum class TTask { None = 0, Robots = 1, EndPage = 2, VInfo = 3, Days = 4, Done = 5 };
// Within the days: a page of the day, its memo page, its memo history page.
enum class TSubTask { Page = 1, Memo = 2, History = 3 };

// What a queue entry is fetched as: robots.txt, a village page, or an asset saved as a file.
enum class TQueueKind { Robots, VLog, Image, CSS, JS };

struct TQueueEntry {
  TQueueKind Kind;
  std::string URL;
  bool operator==(const TQueueEntry&) const = default;
};

// robots.txt of the URL's protocol, host and port.
std::string RobotsURL(const std::string& url);

// The line the window shows for an entry: its tag ("[robots], ", "[VLog], ", "[Image], ",
// "[CSS], ", "[JS], ") followed by the URL.
std::string QueueLine(const TQueueEntry& entry);

// The counters as the COUNTER DISPLAY shows them, with the last day and page found so far.
struct TJobCounters {
  int Vid = 0;
  TTask TaskID = TTask::None;
  int TurnNo = 0;
  TSubTask TaskSubID = TSubTask::Page;
  int PageNo = 0;
  int LastTurn = 0;
  int LastPage = 0;
};

class TJobPlan {
 public:
  // A new job: the counters reset, the village URL built from the server's URL and vid, and
  // the base directory URL of the village. The queue is left as it is.
  void StartDownload(const TKVRServer& server, int vid);
  // Moves the counters on to the next task, sub-task, page or day; false (and nothing
  // changes) when the job is already past its last task.
  bool NextTask();
  // Appends the entry of the current task. Throws EConvertError when the server's query
  // formats cannot be expanded; nothing is appended then.
  void AddTaskURLs();
  // Removes and returns the first entry; the queue must not be empty.
  TQueueEntry TakeNextURL();
  void Append(const std::vector<TQueueEntry>& entries);
  void ClearQueue() { FQueue.clear(); }
  const std::deque<TQueueEntry>& Queue() const { return FQueue; }

  // The local name of the village page that the counters name ("endpage.html", "3_2.html").
  std::string PageName() const;

  void SetLastTurn(int lastTurn) { FLastTurn = lastTurn; }
  void SetLastPage(int lastPage) { FLastPage = lastPage; }

  TTask Task() const { return FTaskID; }
  int PageNo() const { return FPageNo; }
  int Vid() const { return FVid; }
  const TKVRServer& Server() const { return FServer; }
  const std::string& ServerID() const { return FServerID; }
  const std::string& VillageURL() const { return FVillageURL; }
  const std::string& BaseURL() const { return FBaseURL; }
  TJobCounters Counters() const;

 private:
  TKVRServer FServer;
  std::string FServerID;
  int FVid = 0;
  TTask FTaskID = TTask::None;
  TSubTask FTaskSubID = TSubTask::Page;
  int FTurnNo = 0;
  int FPageNo = 0;
  int FLastTurn = 0;
  int FLastPage = 0;
  std::string FVillageURL;
  std::string FBaseURL;
  std::deque<TQueueEntry> FQueue;
};
