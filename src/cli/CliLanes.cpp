/*
 * Runs villages on several threads while keeping those of one host in a single lane. Add and
 * AddServer sort the work by host; Run then starts the lanes, which take hosts from a shared
 * counter until none is left or a stop comes. Output and status go from the lane's window through
 * the board, whose lock lets one lane at a time at the terminal. Report puts the results back in
 * order. The work must be added before Run and reported after it, since neither step takes a lock.
 */
#include "cli/CliLanes.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <latch>
#include <memory>
#include <thread>

#include "web/NVKWebUtils.h"

namespace {

// How soon a stop signal reaches the lanes.
constexpr std::chrono::milliseconds SignalPoll{20};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TCliLaneBoard::TCliLaneBoard(TTerminalWindow& terminal, int lanes)
    : FTerminal(terminal), FParts(lanes) {
  // Drawn with the board's lock held, by the lane that wrote or changed its part.
  FTerminal.SetStatusSource([this] {
    // Takes no lock itself: the drawing thread holds FLock already, and a std::mutex cannot be
    // taken twice by one thread.
    std::vector<TCliLaneStatus> shown;
    for (const std::optional<TCliLaneStatus>& part : FParts)
      if (part) shown.push_back(*part);
    return LanesStatusText(shown);
  });
}

// The terminal outlives the board, so the source, which holds a pointer to the board, has to be
// taken away.
TCliLaneBoard::~TCliLaneBoard() {
  FTerminal.ClearStatus();
  FTerminal.SetStatusSource({});
}

void TCliLaneBoard::Write(bool toErrors, const std::string& text) {
  std::lock_guard lock(FLock);
  if (toErrors)
    FTerminal.ShowError(text);
  else
    FTerminal.WriteOutput(text);
}

void TCliLaneBoard::Show(int lane, TCliLaneStatus status) {
  std::lock_guard lock(FLock);
  FParts[lane] = std::move(status);
  FTerminal.DrawStatus();
}

void TCliLaneBoard::Hide(int lane) {
  std::lock_guard lock(FLock);
  FParts[lane].reset();
  if (std::any_of(FParts.begin(), FParts.end(), [](const auto& part) { return part.has_value(); }))
    FTerminal.DrawStatus();
  else
    FTerminal.ClearStatus();
}

// Writes where the shared terminal writes, with its options; never on its streams itself.
TCliLaneWindow::TCliLaneWindow(TCliLaneBoard& board, int lane)
    : TTerminalWindow(board.Terminal()), FBoard(board), FLane(lane) {}

// Redraws a status that is showing but does not bring back one that ClearStatus took away.
void TCliLaneWindow::Repaint(TMainControl) {
  if (FShown) DrawStatus();
}

void TCliLaneWindow::ShowCounters(const TJobCounters&) {
  if (FShown) DrawStatus();
}

void TCliLaneWindow::DrawStatus() {
  if (!FLaneSource) return;
  FShown = true;
  // The source runs before Show takes the board's lock, so a lane reads its own runner without
  // holding up the others.
  FBoard.Show(FLane, FLaneSource());
}

void TCliLaneWindow::ClearStatus() {
  FShown = false;
  FBoard.Hide(FLane);
}

void TCliLaneWindow::WriteLine(bool toErrors, const std::string& text) {
  FBoard.Write(toErrors, JobServerID().empty() ? text : "[" + JobServerID() + "] " + text);
}

// A missing port is filled in, so an https URL with port 443 written out and one without a port
// get the same key. Case in scheme and host does not matter.
std::string HostOf(const std::string& url) {
  const TURLElements parts = SplitURL(url);
  const std::string scheme = Lower(parts.Protocol);
  std::string port = parts.Port;
  if (port.empty()) port = scheme == "https://" ? "443" : "80";
  return scheme + Lower(parts.Host) + ":" + port;
}

TCliLanes::TCliLanes(TTerminalWindow& terminal, ITickClock& clock, const TStopFlag& stopSignal,
                     const TCliCommand& command, const TProgramFolders& folders)
    : FTerminal(terminal),
      FClock(clock),
      FStopSignal(stopSignal),
      FCommand(command),
      FFolders(folders) {}

// The reference holds until the next new host, as push_back may move the vector. For the same
// reason no host may be added while lanes run.
TCliLanes::THost& TCliLanes::HostFor(const TKVRServer& server) {
  const std::string key = HostOf(server.URL);
  auto host = std::find_if(FHosts.begin(), FHosts.end(),
                           [&](const THost& known) { return known.Key == key; });
  if (host != FHosts.end()) return *host;
  FHosts.push_back({key, {}, {}, {}});
  return FHosts.back();
}

void TCliLanes::Add(const TCliBatchStep& step) { HostFor(step.Server).Steps.push_back(step); }

void TCliLanes::AddServer(const TKVRServer& server) { HostFor(server).Servers.push_back(server); }

void TCliLanes::Run() {
  const int hosts = static_cast<int>(FHosts.size());
  // No more lanes than hosts: --jobs 4 with two hosts gives 2.
  const int lanes = FCommand.Options.Jobs == 0 ? hosts : std::min(FCommand.Options.Jobs, hosts);
  if (lanes == 0) return;
  TCliLaneBoard board(FTerminal, lanes);
  // Made before the lanes start: each takes the terminal's settings from it.
  std::vector<std::unique_ptr<TCliLaneWindow>> windows;
  for (int lane = 0; lane < lanes; ++lane)
    windows.push_back(std::make_unique<TCliLaneWindow>(board, lane));
  // Every lane counts before the first one waits on the clock.
  for (int lane = 0; lane < lanes; ++lane) FClock.AddLane();
  std::latch ended(lanes);
  // Declared last, so the threads are joined before the latch, the windows and the board they use
  // are destroyed.
  std::vector<std::jthread> threads;
  for (int lane = 0; lane < lanes; ++lane)
    threads.emplace_back([this, &windows, &ended, lane] {
      RunLane(*windows[lane]);
      FClock.RemoveLane();
      ended.count_down();
    });
  // The signal may come on any thread; the lanes hear of it here.
  while (!ended.try_wait()) {
    // The first stop stays; a later signal does not replace it.
    if (FStopSignal != 0 && FLaneStop == 0) FLaneStop = FStopSignal.load();
    std::this_thread::sleep_for(SignalPoll);
  }
}

void TCliLanes::RunLane(TCliLaneWindow& window) {
  TCliRunner runner(window, FClock, FLaneStop);
  // The source refers to the local runner, so the window must not draw once this method has
  // returned.
  window.SetLaneSource([&runner] { return runner.LaneStatus(); });
  if (!runner.BeginLane(FCommand, FFolders)) return;
  // The atomic counter gives a host to one lane. With three hosts and two lanes, whichever lane is
  // free first takes the third.
  for (size_t next = FNextHost++; next < FHosts.size(); next = FNextHost++) {
    if (FLaneStop != 0) {
      std::lock_guard lock(FTotalsLock);
      // FLaneStop is also set by a failure under --stop-on-error, so FStopSignal decides whether
      // it was a signal.
      FStoppedBySignal = FStoppedBySignal || FStopSignal != 0;
      break;
    }
    RunHost(runner, FHosts[next]);
  }
  std::lock_guard lock(FTotalsLock);
  FRequests += runner.Engine().RequestsMade();
  FBytes += runner.Engine().BytesReceived();
  FStoppedBySignal = FStoppedBySignal || (runner.StoppedBySignal() && FStopSignal != 0);
}

void TCliLanes::RunHost(TCliRunner& runner, THost& host) {
  const bool stopOnError = FCommand.Options.StopOnError;
  // The runner's summary grows from host to host; reports from this index on belong to this host.
  const size_t before = runner.Summary().Jobs.size();
  if (FCommand.Kind == TCliCommandKind::Mirror)
    runner.RunMirror(host.Servers, stopOnError);
  else
    runner.RunSteps(host.Steps, FCommand.BatchFile, stopOnError);
  const std::vector<TCliJobReport>& jobs = runner.Summary().Jobs;
  for (size_t i = before; i < jobs.size(); ++i) {
    // A batch host's reports are those of its first steps; a mirror's name their servers.
    int place = 0;
    if (FCommand.Kind == TCliCommandKind::Mirror)
      place = static_cast<int>(std::find(FCommand.IDs.begin(), FCommand.IDs.end(), jobs[i].ID) -
                               FCommand.IDs.begin());
    else
      place = host.Steps[i - before].Line;
    host.Reports.emplace_back(place, jobs[i]);
  }
  if (!stopOnError) return;
  // A village that a stop stopped is no failure of its own.
  const auto failed =
      std::find_if(host.Reports.begin(), host.Reports.end(), [](const auto& report) {
        return !IsArchived(report.second.Outcome) && report.second.Outcome != TCliOutcome::Stopped;
      });
  if (failed == host.Reports.end()) return;
  {
    std::lock_guard lock(FTotalsLock);
    if (!FStopLine || failed->first < *FStopLine) FStopLine = failed->first;
  }
  // Reaches the other lanes like Ctrl-C, while FStopSignal stays 0.
  FLaneStop = SIGINT;
}

void TCliLanes::Report(TCliSummary& summary) const {
  std::vector<std::pair<int, TCliJobReport>> reports;
  for (const THost& host : FHosts)
    reports.insert(reports.end(), host.Reports.begin(), host.Reports.end());
  // Villages of one mirrored server share a place; the stable sort keeps them in the order they
  // ran.
  std::stable_sort(reports.begin(), reports.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [place, report] : reports) summary.Jobs.push_back(report);
  summary.Requests += FRequests;
  summary.Bytes += FBytes;
  if (FStopLine && FCommand.Kind == TCliCommandKind::Batch) EndEarly(summary);
}

void TCliLanes::EndEarly(TCliSummary& summary) const {
  // The batch ends at its first line not saved, as one village after another would; what
  // it leaves are the lines that no lane ran, and those its reading left.
  TCliEarlyEnd end{TCliEarlyEnd::TKind::StopOnError, FCommand.BatchFile, *FStopLine, {}};
  if (summary.EarlyEnd) {
    end.Line = std::min(end.Line, summary.EarlyEnd->Line);
    end.Left = summary.EarlyEnd->Left;
  }
  for (const THost& host : FHosts)
    for (size_t i = host.Reports.size(); i < host.Steps.size(); ++i)
      end.Left.push_back(host.Steps[i].Line);
  std::sort(end.Left.begin(), end.Left.end());
  if (!end.Left.empty()) summary.EarlyEnd = std::move(end);
}
