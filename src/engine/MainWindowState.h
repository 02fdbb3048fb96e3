#pragma once
// What the main window shows of a download job, and the texts made from it. The engine
// keeps typed values; a front end turns them into texts with the functions here and never
// hands text back.

#include <deque>
#include <string>

struct TQueueEntry;

// A snapshot of the window's job values (texts CP932). The village URL, the queue and the
// batch lines are the engine's own (TDownloadEngine::VillageURL, Queue, BatchLines).
struct TMainWindowState {
  std::string CurrentURL;       // the address of the current queue entry
  bool CurrentFetched = false;  // its request has completed
  int Countdown = 0;            // seconds until the next step
  std::string VTitle;           // the village title
  bool Ready = true;            // no job runs: the server and village can be chosen
  bool TimerEnabled = false;    // the one-second tick is on
};

// EditDownloadingURL: the current URL, marked "[取得完了] " once fetched.
std::string DownloadingURLText(const TMainWindowState& state);
// ButtonExecuteDL: "実　行" / "ダウンロードを実行" when ready, "中　止" / "ダウンロードを中止" when
// running.
std::string ExecuteButtonCaption(bool ready);
std::string ExecuteButtonHint(bool ready);
// REditDownloadList: one line per entry, joined by "\n".
std::string QueueText(const std::deque<TQueueEntry>& queue);
// REditBatchJob: the batch lines joined by "\n".
std::string BatchText(const std::deque<std::string>& lines);
