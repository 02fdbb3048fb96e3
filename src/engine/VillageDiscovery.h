#pragma once
// Discovery of a server's finished villages from its own list: robots.txt, then the list's
// pages, one request per step of the one-second tick with the job's interval between every
// two, through the job's client, filter cookies and robots.txt policy. While it runs the
// window is in running mode, as for a job, and the stop button stops it.

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/NVKIniFile.h"
#include "engine/EngineContract.h"

class TDownloadJob;
class TDownloadStep;
class TNVKHTTP;
class THTTPRobotsTxt;

struct TDiscoveredVillage {
  int Vid = 0;
  std::string Title;  // CP932, as the list shows it
  bool SavedWhole = false;
};

struct TDiscoveryResult {
  TKVRServer Server;
  std::string ListURL;                       // the list's first page
  std::vector<TDiscoveredVillage> Villages;  // in the list's order, each once
  int PagesRead = 0;
  long long Requests = 0;  // robots.txt and the pages

  int SavedWhole() const;
};

// "村の一覧 2 ページに 3 村がありました。そのうち 1 村は保存済みです。"
std::string DiscoverySummary(const TDiscoveryResult& result);

// The list's first page: the server's URL with its QueryVillageList, as the village URL is
// made.
std::string VillageListURL(const TKVRServer& server);

class TVillageDiscovery {
 public:
  // A server's list is read to at most this many pages.
  static constexpr int MaxListPages = 200;

  TVillageDiscovery(TDownloadJob& job, TDownloadStep& step, TNVKHTTP& http, THTTPRobotsTxt& robots);

  // Running mode, the client prepared for the list, the first request at the next tick.
  void Start(const TKVRServer& server);
  bool Running() const { return FRunning; }
  // The one-second tick. Throws what a request throws, with the job stopped, and Exception
  // "the list holds no village" when no page held one.
  void TimerDownloadIntervalTimer();
  // The stop button: the discovery ends without a result.
  void Stop() { FRunning = false; }
  // How the last discovery ended: Saved when it found villages (it ended in ready mode);
  // Refused by robots.txt, Failed with the system's message and URL, or Stopped.
  const TJobOutcome& Outcome() const { return FOutcome; }
  bool Found() const { return !FRunning && FOutcome.Kind == TJobOutcome::TKind::Saved; }
  const TDiscoveryResult& Result() const { return FResult; }

 private:
  // One request: robots.txt, or the next list page; the end once none is left.
  void Step();
  void ReadPage(const std::string& url);
  // The list is read: ready mode with the villages, or the failure that it held none.
  void Finish();
  // No page of the list held a village: the job stops and Exception says so.
  [[noreturn]] void FailWithoutVillage();

  TDownloadJob& FJob;
  TDownloadStep& FStep;
  TNVKHTTP& FHTTP;
  THTTPRobotsTxt& FRobotsTxt;
  bool FRunning = false;
  TJobOutcome FOutcome{TJobOutcome::TKind::Stopped};
  bool FRobotsRead = false;
  long long FFirstRequest = 0;
  TDiscoveryResult FResult;
  std::deque<std::string> FPending;
  std::unordered_set<std::string> FPagesSeen;
  std::unordered_set<int> FVillagesSeen;
};
