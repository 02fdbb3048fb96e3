// Villages side by side (--jobs): a lane per host at a time, each a runner with an engine of
// its own on a thread of its own, so that a host's requests keep their interval while other
// hosts are asked at the same time. The lanes write on the one terminal through a board that
// puts each log line whole, with the server ID before it, and draws one status line of every
// running village.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliRunner.h"

// The terminal that the lanes share; one writer at a time.
class TCliLaneBoard {
 public:
  TCliLaneBoard(TTerminalWindow& terminal, int lanes);
  ~TCliLaneBoard();

  TTerminalWindow& Terminal() { return FTerminal; }
  void Write(bool toErrors, const std::string& text);
  // The lane's part of the status line, drawn anew; Hide takes it away.
  void Show(int lane, TCliLaneStatus status);
  void Hide(int lane);

 private:
  TTerminalWindow& FTerminal;
  std::mutex FLock;
  std::vector<std::optional<TCliLaneStatus>> FParts;
};

// The window of one lane: its own job's state, its lines and status on the board.
class TCliLaneWindow : public TTerminalWindow {
 public:
  // A copy of the board's terminal (its streams and options): made before any lane draws.
  TCliLaneWindow(TCliLaneBoard& board, int lane);

  // The lane's part of the status line, asked for at each redraw on the lane's thread.
  void SetLaneSource(std::function<TCliLaneStatus()> source) { FLaneSource = std::move(source); }

  void Repaint(TMainControl control) override;
  void ShowCounters(const TJobCounters& counters) override;
  void DrawStatus() override;
  void ClearStatus() override;

 protected:
  void WriteLine(bool toErrors, const std::string& text) override;

 private:
  TCliLaneBoard& FBoard;
  const int FLane;
  std::function<TCliLaneStatus()> FLaneSource;
  bool FShown = false;
};

// "http://host:80" for every URL of that scheme, host and port: what politeness binds.
std::string HostOf(const std::string& url);

class TCliLanes {
 public:
  // The runners of the lanes are set up for the command as Run sets up its own.
  TCliLanes(TTerminalWindow& terminal, ITickClock& clock, const TStopFlag& stopSignal,
            const TCliCommand& command, const TProgramFolders& folders);

  // A village of the batch (a job step), in the file's order.
  void Add(const TCliBatchStep& step);
  // A server of mirror, whose list its lane reads before it archives the villages.
  void AddServer(const TKVRServer& server);
  // Runs every host's work, up to --jobs hosts at once (0: all), and returns when all have
  // ended or a stop has ended them. A stop signal, or a village not saved under
  // --stop-on-error, stops every running village as Ctrl-C stops one.
  void Run();
  // The jobs' reports into the summary in the order of the batch lines or the servers, and
  // their requests and bytes.
  void Report(TCliSummary& summary) const;
  // A stop signal stopped a village or left some undone.
  bool StoppedBySignal() const { return FStoppedBySignal; }

 private:
  struct THost {
    std::string Key;
    std::vector<TCliBatchStep> Steps;  // batch
    std::vector<TKVRServer> Servers;   // mirror
    // The reports of its jobs, each with its place: the batch line, or the server's index.
    std::vector<std::pair<int, TCliJobReport>> Reports;
  };
  THost& HostFor(const TKVRServer& server);
  // One lane's thread: a runner that takes hosts until none is left or a stop came.
  void RunLane(TCliLaneWindow& window);
  void RunHost(TCliRunner& runner, THost& host);
  // A batch that --stop-on-error ended: where, and the lines it left.
  void EndEarly(TCliSummary& summary) const;

  TTerminalWindow& FTerminal;
  ITickClock& FClock;
  const TStopFlag& FStopSignal;
  const TCliCommand& FCommand;
  const TProgramFolders FFolders;
  std::vector<THost> FHosts;  // in the order of their first village or server
  // What stops the lanes: the stop signal passed on, or a failure under --stop-on-error.
  TStopFlag FLaneStop{0};
  std::atomic<size_t> FNextHost{0};
  std::mutex FTotalsLock;
  long long FRequests = 0;
  long long FBytes = 0;
  bool FStoppedBySignal = false;
  std::optional<int> FStopLine;  // the first batch line not saved under --stop-on-error
};
