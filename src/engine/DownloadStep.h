#pragma once
// The download step: the countdown tick and one request per step for the next queue entry
// (robots.txt, a village page, or an asset saved as a file).

#include <functional>
#include <string>

#include "engine/DownloadJob.h"

class TNVKHTTP;
class THTTPRobotsTxt;
class EIdHTTPProtocolException;

class TDownloadStep {
 public:
  // onJobEnd runs when the plan has passed its last task (the batch runner).
  TDownloadStep(TDownloadJob& job, TNVKHTTP& http, THTTPRobotsTxt& robots,
                std::function<void()> onJobEnd);

  // The one-second tick: the countdown goes down, and at 0 the timer stops and a step runs.
  void TimerDownloadIntervalTimer();
  // One step: entries that need no request are worked through at once, up to the next
  // request or the end of the job. Throws what a request or the page handling throws.
  void DownloadStep();
  // The page at the current URL: fetched, checked, its assets queued, saved. Returns after
  // a robots.txt refusal too, with the job stopped.
  void ProcessVLogPage();
  // robots.txt at robotsURL read into the policy (an error status keeps the rules held).
  // When they allow target the timer is on and true returned; otherwise the job stops with
  // the refusal shown. Another failure stops the job and travels on.
  bool ReadRobotsTxtFor(const std::string& robotsURL, const std::string& target);
  // The queue and the current URL drawn now: the request that follows blocks the thread.
  void RepaintBeforeRequest();
  // The body at url, logged and marked fetched; a failure stops the job and travels on.
  std::string FetchText(const std::string& url);
  // The queue's entries that will make a request when their turn comes: not the assets
  // that the step skips (saved already, outside the server's folder, forbidden by
  // robots.txt).
  int QueuedRequests() const;

 private:
  // Each returns true when it made a request (the tick ends), false when the entry was
  // skipped and the next one is to be taken at once.
  bool RobotsTxtStep();
  bool VLogPageStep();
  bool AssetStep(TQueueKind kind);
  // A village page that the stopped job this one resumes saved: what the job learned of it is
  // taken up, without a request. False for any other page.
  bool ResumedPage();
  // What the earlier job's step found saved and queued is taken up, when firstMet.
  void ResumeStep(const TJournalStep& earlier, bool firstMet);
  // The job stops, refused by robots.txt at url, and a box says so.
  void RefusedByRobotsTxt(const std::string& url);
  // A request and then the disconnect. On a failure the job stops and the failure travels
  // on, except an error status that passOver accepts (then false is returned) and an abort
  // that the front end asked for, which it stops itself.
  bool FetchOrStop(const std::function<void()>& fetch,
                   const std::function<bool(const EIdHTTPProtocolException&)>& passOver = nullptr);

  TDownloadJob& FJob;
  TNVKHTTP& FHTTP;
  THTTPRobotsTxt& FRobotsTxt;
  std::function<void()> FOnJobEnd;
};
