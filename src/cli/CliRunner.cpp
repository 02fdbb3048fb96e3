/*
 * Carries out one parsed command on an engine whose timer it ticks itself. Run sets the engine up,
 * answers the listings and the index at once, then prepares the engine for jobs and goes on to a
 * discovery, to lanes side by side or to villages one after another. A village and a discovery
 * both pass through RunTimer, which calls the engine's timer entry until the timer is off. Stop
 * signals are polled between steps and kept in FStoppedBySignal, which outranks the summary's exit
 * status. FPauseBeforeJob carries the wait owed after a job that was not archived.
 */
#include "cli/CliRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <thread>

#include "archive/LibraryIndex.h"
#include "cli/CliLanes.h"
#include "cli/CliText.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"
#include "engine/LibraryUpkeep.h"

namespace {

// The period at which RunTimer calls the engine's timer entry.
constexpr std::chrono::seconds Tick{1};
// How soon a stop signal ends a wait between two ticks.
constexpr std::chrono::milliseconds Nap{100};

// The errno value that keeps the batch file from being read, or 0.
int UnreadableFileError(const std::string& path) {
  // A folder gets an error of its own, so that the message does not call an existing path missing.
  if (!FileExists(path)) return DirectoryExists(path) ? EISDIR : ENOENT;
  // Paths are held in CP932, while the system call gets UTF-8.
  return access(CP932ToUTF8(path).c_str(), R_OK) == 0 ? 0 : errno;
}

// The folder a file of that path goes into.
std::string FolderOfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "list.txt" gives ".", "/list.txt" gives "/" and "out/list.txt" gives "out". Without the case
  // for slash 0 a file in the root would get an empty folder name.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The summary's view of a job's outcome.
TCliJobReport ReportOf(const TJobOutcome& outcome) {
  using K = TJobOutcome::TKind;
  TCliJobReport report;
  report.Reason = outcome.Message;
  report.URL = outcome.URL;
  switch (outcome.Kind) {
    case K::Saved:
      report.Outcome = TCliOutcome::Saved;
      break;
    case K::SkippedAsSaved:
      report.Outcome = TCliOutcome::SkippedAsSaved;
      break;
    case K::Refused:
      report.Outcome = TCliOutcome::Refused;
      break;
    case K::Failed:
      report.Outcome = TCliOutcome::Failed;
      break;
    case K::Stopped:
      report.Outcome = TCliOutcome::Stopped;
      // A fixed text replaces the message, since RunJob also makes a Stopped outcome from the kind
      // alone.
      report.Reason = SDownloadStopped;
      break;
  }
  return report;
}

// The title without the village number that a server puts before it: "1 灯台岬の村" is
// 灯台岬の村 of village 1.
std::string TitleWithoutNumber(const std::string& title, int vid) {
  for (const std::string blank : {" ", "\x81\x40"}) {  // a blank, or a full-width one
    const std::string prefix = std::to_string(vid) + blank;
    // The rest is cut before the prefix is compared, so min keeps substr from throwing on a title
    // shorter than the prefix.
    const std::string rest = Trim(title.substr(std::min(prefix.size(), title.size())));
    // For village 1 the prefix is "1 ", which "12 x" does not start with. A title that is nothing
    // but its number is kept whole.
    if (title.starts_with(prefix) && !rest.empty()) return rest;
  }
  return title;
}

// The village lines after steps[at], up to the next "!EXIT" when untilExit: the lines that
// a batch ended at steps[at] leaves.
std::vector<int> VillageLinesAfter(const std::vector<TCliBatchStep>& steps, size_t at,
                                   bool untilExit) {
  using K = TCliBatchStep::TKind;
  std::vector<int> lines;
  for (size_t i = at + 1; i < steps.size(); ++i) {
    if (steps[i].Kind == K::Exit && untilExit) break;
    if (steps[i].Kind == K::Job || steps[i].Kind == K::PassOver) lines.push_back(steps[i].Line);
  }
  return lines;
}

}  // namespace

// With 250 ms to go it naps 100, 100 and 50 ms, so the last nap does not overshoot. A time already
// past, or a signal already set, returns at once.
void TSteadyTickClock::SleepUntil(TimePoint until, const TStopFlag& stop) {
  for (TimePoint now = Now(); stop == 0 && now < until; now = Now())
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, Nap));
}

// The window keeps a callback that holds this runner, so it must not draw a status after the
// runner is gone.
TCliRunner::TCliRunner(TTerminalWindow& window, ITickClock& clock, const TStopFlag& stopSignal)
    : FWindow(window), FClock(clock), FStopSignal(stopSignal), FEngine(window) {
  FWindow.SetStatusSource([this] {
    if (FDiscovering)
      return DiscoveryStatusText(FEngine.Discovery().Result(), FEngine.State().TimerEnabled,
                                 FEngine.State().Countdown);
    // The engine counts requests over all its jobs: 40 made, with 31 at the job's start, shows as
    // 9.
    return FProgress.StatusText(Position(),
                                static_cast<int>(FEngine.RequestsMade() - FJobFirstRequest),
                                FEngine.Settings().DownloadInterval());
  });
}

int TCliRunner::Run(const TCliCommand& command, const TProgramFolders& folders) {
  if (command.Kind == TCliCommandKind::Batch) {
    // Tested before the engine is set up, so that a wrong path ends as a usage error with nothing
    // begun.
    if (int err = UnreadableFileError(command.BatchFile)) {
      FWindow.ShowError(CliUsageErrorText(command.BatchFile + ": " + SysErrorMessage(err)));
      return CliExitUsage;
    }
  }
  if (auto failure = Call([&] { FEngine.FormCreate(folders, {}); })) {
    FWindow.ShowError(*failure);
    return CliExitJobFailed;
  }
  if (!FEngine.SettingsEncodingHint().empty()) FWindow.ShowError(FEngine.SettingsEncodingHint());
  if (command.Kind == TCliCommandKind::Servers) {
    ListServers();
    return CliExitOK;
  }
  if (command.Kind == TCliCommandKind::List) {
    ListLibrary(command.Options.Json);
    return CliExitOK;
  }
  if (command.Kind == TCliCommandKind::Index) return WriteIndex() ? CliExitOK : CliExitJobFailed;
  const bool mirror = command.Kind == TCliCommandKind::Mirror;
  const bool listed = mirror || command.Kind == TCliCommandKind::Discover;
  // Just one of the two lists is looked up and the other is empty. nullopt is kept for a lookup
  // that failed and has already shown its error.
  const std::optional<std::vector<TKVRServer>> servers =
      listed ? ListedServers(command) : std::vector<TKVRServer>{};
  const std::optional<std::vector<TCliBatchStep>> steps =
      listed ? std::vector<TCliBatchStep>{} : Steps(command);
  if (!servers || !steps) return CliExitUsage;
  // Tested before the first request, so that a mistyped folder does not cost a whole discovery.
  if (command.Kind == TCliCommandKind::Discover && !command.ListFile.empty() &&
      !DirectoryExists(FolderOfFile(command.ListFile))) {
    FWindow.ShowError(CliUsageErrorText(command.ListFile + ": " + SysErrorMessage(ENOENT)));
    return CliExitUsage;
  }
  PrepareJobs(command);

  if (command.Kind == TCliCommandKind::Discover) {
    // ListedServers gives exactly one server for discover, so front() is valid here.
    const int status = RunDiscover(servers->front(), command.ListFile);
    FWindow.ClearStatus();
    // The shell's way of telling a signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
    return FStoppedBySignal ? 128 + FStopSignal : status;
  }
  const ITickClock::TimePoint started = FClock.Now();
  if (command.Options.Jobs != 1)
    RunLanes(command, folders, *servers, *steps);
  else if (mirror)
    RunMirror(*servers, command.Options.StopOnError);
  else
    RunSteps(*steps, command.Kind == TCliCommandKind::Batch ? command.BatchFile : "",
             command.Options.StopOnError);
  FWindow.ClearStatus();
  PrintSummary(started);
  if (FStoppedBySignal) return 128 + FStopSignal;
  return FSummary.ExitStatus();
}

// Both callers run FormCreate first. Run and BeginLane share this, so that a lane's engine gets
// the same overrides as a single one.
void TCliRunner::PrepareJobs(const TCliCommand& command) {
  // In memory only: naveko-cli never saves the settings.
  if (command.Options.Resume || command.Kind == TCliCommandKind::Mirror)
    FEngine.Settings().SkipSavedVillages = true;
  // The option can only switch this off; without it the setting stands.
  if (command.Options.NoWarc) FEngine.Settings().Warc = false;
  // A stop signal ends a request at once; the stop after the clock loop then stops the job.
  FEngine.SetTransferProgress([this] { return FStopSignal != 0; });
  // The desktop program's debug window ends the start-up phase as it is created.
  if (auto failure = Call([&] { FEngine.EndStarting(); })) FWindow.ShowError(*failure);
}

// Repeats the set-up of Run for a lane, without the settings hint and the checks of the command.
// False means that the error has been shown and no job may be started.
bool TCliRunner::BeginLane(const TCliCommand& command, const TProgramFolders& folders) {
  if (auto failure = Call([&] { FEngine.FormCreate(folders, {}); })) {
    FWindow.ShowError(*failure);
    return false;
  }
  PrepareJobs(command);
  return true;
}

void TCliRunner::RunLanes(const TCliCommand& command, const TProgramFolders& folders,
                          const std::vector<TKVRServer>& servers,
                          const std::vector<TCliBatchStep>& steps) {
  TCliLanes lanes(FWindow, FClock, FStopSignal, command, folders);
  for (const TKVRServer& server : servers) lanes.AddServer(server);
  // The lines are read and reported as for one village after another; the lanes take the
  // villages.
  FLanes = &lanes;
  // For a mirror there are no lines to read: its servers went in by AddServer.
  if (command.Kind == TCliCommandKind::Batch)
    RunSteps(steps, command.BatchFile, command.Options.StopOnError);
  // The pointer is to a local object. Left set, it would send a later RunSteps to lanes that no
  // longer exist.
  FLanes = nullptr;
  if (!FStoppedBySignal) lanes.Run();
  // Called even when a signal kept the lanes from running, as the summary is printed in either
  // case.
  lanes.Report(FSummary);
  FStoppedBySignal = FStoppedBySignal || lanes.StoppedBySignal();
}

TCliLaneStatus TCliRunner::LaneStatus() {
  // Only the text is given here, so SecondsLeft stays -1 and a discovery adds nothing to the time
  // left on the shared line.
  if (FDiscovering)
    return {DiscoveryStatusText(FEngine.Discovery().Result(), FEngine.State().TimerEnabled,
                                FEngine.State().Countdown)};
  return FProgress.LaneStatus(FWindow.JobServerID(), Position(),
                              static_cast<int>(FEngine.RequestsMade() - FJobFirstRequest),
                              FEngine.Settings().DownloadInterval());
}

// A value means failure and holds its message, so success reads as !Call(...). Only what derives
// from std::exception is caught.
std::optional<std::string> TCliRunner::Call(const std::function<void()>& entry) {
  try {
    entry();
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TCliRunner::ListServers() {
  for (const TKVRServer& server : FEngine.Servers())
    FWindow.WriteOutput(server.ID + "\t" + server.ServerName + "\t" + server.URL);
}

void TCliRunner::ListLibrary(bool json) {
  const std::string& logPath = FEngine.Settings().LogPath();
  const std::vector<TLibraryVillage> villages =
      ReadLibrary(logPath, ServerNames(FEngine.Servers()));
  // The folder goes to the errors, so that the output holds the list alone.
  if (villages.empty()) {
    // An empty library is no failure: Run still ends with CliExitOK, and the output stays empty,
    // without even the header.
    FWindow.ShowError(TrArgs("No saved village in {1}", {logPath}));
    return;
  }
  FWindow.ShowError(TrArgs("Saved villages in {1}", {logPath}));
  if (!json) FWindow.WriteOutput(Tr("SERVER\tVILLAGE\tTITLE\tDAYS\tBYTES\tSAVED AT\tSTATE"));
  for (const TLibraryVillage& v : villages) {
    if (json) {
      FWindow.WriteOutput(LibraryVillageJSON(logPath, v));
      continue;
    }
    // One line each: a title never breaks the line or the columns.
    std::string title = TitleWithoutNumber(v.Title, v.Vid);
    // Tabs and line breaks become blanks. The test c >= 0 spares the bytes of CP932 characters,
    // which are negative where char is signed.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c >= 0 && c < ' '; }, ' ');
    // A day count of 0 leaves its column empty but keeps the tab, so each line has seven columns.
    FWindow.WriteOutput(v.ServerID + "\t" + std::to_string(v.Vid) + "\t" + title + "\t" +
                        (v.Days > 0 ? std::to_string(v.Days) : "") + "\t" +
                        std::to_string(v.Bytes) + "\t" + ReadableTime(v.SavedAt) + "\t" +
                        (v.Complete ? Tr("complete") : Tr("incomplete")));
  }
}

bool TCliRunner::WriteIndex() {
  const std::string& logPath = FEngine.Settings().LogPath();
  if (auto failure = Call([&] { WriteLibraryIndex(logPath, ServerNames(FEngine.Servers())); })) {
    FWindow.ShowError(*failure);
    return false;
  }
  FWindow.WriteOutput(logPath + LibraryIndexName);
  return true;
}

std::optional<std::vector<TCliBatchStep>> TCliRunner::Steps(const TCliCommand& command) {
  const std::vector<TKVRServer>& servers = FEngine.Servers();
  if (command.Kind == TCliCommandKind::Batch) {
    // Run has already tested the file; if the read fails all the same, it counts as empty.
    std::optional<std::string> bytes = ReadFileBytes(command.BatchFile);
    return ReadCliBatch(bytes.value_or(""), servers);
  }
  const TKVRServer* server = FindServer(command.ID, servers);
  if (server == nullptr) {
    FWindow.ShowError(CliUsageErrorText(UnknownServerMessage(command.ID, servers)));
    return std::nullopt;
  }
  TCliBatchStep step;
  step.Server = *server;
  step.Vid = command.Vid;
  return std::vector<TCliBatchStep>{step};
}

// Takes the lines in order until "!EXIT", a signal or, with stopOnError, the first line that
// fails. An empty batchFile marks a single village or a mirror's list: messages then name no line,
// and no early end is recorded.
void TCliRunner::RunSteps(const std::vector<TCliBatchStep>& steps, const std::string& batchFile,
                          bool stopOnError) {
  using K = TCliBatchStep::TKind;
  if (!batchFile.empty() && std::none_of(steps.begin(), steps.end(), [](const auto& step) {
        return step.Kind == K::Job || step.Kind == K::PassOver;
      }))
    FWindow.ShowError(batchFile + ": " + Tr("no village to archive"));
  // Tells an "!EXIT" ahead of all village lines, which is reported as an early end, from one that
  // closes a batch in the usual way.
  bool villageLineRead = false;
  // The batch ends at steps[at] with village lines left.
  const auto endEarly = [&](TCliEarlyEnd::TKind kind, size_t at) {
    std::vector<int> left = VillageLinesAfter(steps, at, kind == TCliEarlyEnd::TKind::StopOnError);
    // An end that leaves no village line behind is not recorded as early.
    if (!batchFile.empty() && !left.empty())
      FSummary.EarlyEnd = TCliEarlyEnd{kind, batchFile, steps[at].Line, std::move(left)};
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const TCliBatchStep& step = steps[i];
    if (FStopSignal != 0) FStoppedBySignal = true;
    if (FStoppedBySignal) break;
    if (step.Kind == K::Exit) {
      if (!villageLineRead) endEarly(TCliEarlyEnd::TKind::Exit, i);
      break;
    }
    const std::string where = batchFile.empty() ? "" : batchFile + ":" + std::to_string(step.Line);
    if (step.Kind == K::Note || step.Kind == K::PassOver) {
      FWindow.ShowError(where + ": " + step.Message);
      // A note is shown and nothing more: it neither counts as a village line nor stops the batch.
      if (step.Kind == K::Note) continue;
      villageLineRead = true;
      FSummary.PassedOver.push_back({where, step.Message});
      // A line passed over counts as an error here, although no job ran for it.
      if (stopOnError) {
        endEarly(TCliEarlyEnd::TKind::StopOnError, i);
        break;
      }
      continue;
    }
    villageLineRead = true;
    if (FLanes) {
      // The village runs later, so while lanes are filled stopOnError acts only on lines passed
      // over.
      FLanes->Add(step);
      continue;
    }
    // The wait is made only when another village follows, so a failed last line ends the program
    // without delay.
    if (FPauseBeforeJob) {
      WaitAfterStoppedJob();
      if (FStopSignal != 0) {
        FStoppedBySignal = true;
        break;
      }
    }
    FSummary.Jobs.push_back(RunJob(step, where));
    // A signal that came after the village was saved stops what follows, at the next line.
    if (IsArchived(FSummary.Jobs.back().Outcome)) continue;
    if (FStopSignal != 0) {
      FStoppedBySignal = true;
      break;
    }
    if (stopOnError) {
      endEarly(TCliEarlyEnd::TKind::StopOnError, i);
      break;
    }
  }
}

// Runs one village from start to report. Exceptions of the engine go through Call, so the batch
// can go on after a failure.
TCliJobReport TCliRunner::RunJob(const TCliBatchStep& step, const std::string& where) {
  FWindow.BeginJob(step.Server.ID);
  FProgress.StartJob();
  // The base for the job's own request count, so it must be taken before StartDownload.
  FJobFirstRequest = FEngine.RequestsMade();
  // A village saved whole (--resume) is passed over at the start: the timer stays off.
  const bool started = !Call([&] { FEngine.StartDownload(step.Server, step.Vid); });
  // True only when the timer entry threw with a stop signal set. The outcome is then taken as
  // Stopped, whatever the window holds.
  const bool failedAfterSignal = started && RunTimer();
  // A failure outside a request, or a signal, leaves the job running: the stop button.
  if (!FEngine.Ready()) Call([&] { FEngine.StopDownload(); });
  FWindow.ClearStatus();
  if (const std::optional<std::string> warning = KeepLibraryIndex(FEngine))
    FWindow.ShowError(*warning);

  const TJobOutcome stopped{TJobOutcome::TKind::Stopped};
  // Where the window holds no outcome, the job counts as stopped.
  TCliJobReport report =
      ReportOf(failedAfterSignal ? stopped : FWindow.JobOutcome().value_or(stopped));
  report.Where = where;
  report.ID = step.Server.ID;
  report.Vid = step.Vid;
  // After a signal no failure is shown for the village, as the user ended it.
  if (!IsArchived(report.Outcome) && FStopSignal == 0)
    FWindow.ShowError((where.empty() ? "" : where + ": ") + FailureText(report.Reason, report.URL));
  // Read by RunSteps and Discover before their next start, so the wait also holds from one server
  // of a mirror to the next.
  FPauseBeforeJob = !IsArchived(report.Outcome);
  return report;
}

bool TCliRunner::RunTimer() {
  // Called for its effect: a start noted before the loop is dropped, as the first tick is counted
  // from here.
  FWindow.TakeTimerStarted();
  // Later ticks are set from the last due time, not from now, so delays do not add up: after 0.2 s
  // of work the next sleep is 0.8 s.
  ITickClock::TimePoint next = FClock.Now() + Tick;
  while (FEngine.State().TimerEnabled && FStopSignal == 0) {
    FWindow.DrawStatus();
    FClock.SleepUntil(next, FStopSignal);
    // A signal during the sleep skips the tick, so no further request is begun.
    if (FStopSignal != 0) break;
    // A transfer ended by a stop signal is no failure of its own: the stop is in the log.
    if (Call([&] { FEngine.TimerDownloadIntervalTimer(); })) return FStopSignal != 0;
    // A timer switched off for a request and on again counts its second from then.
    next = FWindow.TakeTimerStarted() ? FClock.Now() + Tick : next + Tick;
  }
  return false;
}

void TCliRunner::WaitAfterStoppedJob() {
  // The start button's countdown adds the first second.
  const auto wait = std::chrono::seconds(FEngine.Settings().DownloadInterval()) - Tick;
  // With an interval of 10 s this sleeps 9 s; with 1 s it returns at once.
  FClock.SleepUntil(FClock.Now() + wait, FStopSignal);
}

std::optional<std::vector<TKVRServer>> TCliRunner::ListedServers(const TCliCommand& command) {
  std::vector<TKVRServer> listed;
  for (const std::string& id :
       command.Kind == TCliCommandKind::Mirror ? command.IDs : std::vector{command.ID}) {
    const TKVRServer* server = FindServer(id, FEngine.Servers());
    // One unknown ID drops the whole list, so a mirror does not start on the servers named before
    // it.
    if (server == nullptr) {
      FWindow.ShowError(CliUsageErrorText(UnknownServerMessage(id, FEngine.Servers())));
      return std::nullopt;
    }
    listed.push_back(*server);
  }
  return listed;
}

std::optional<TDiscoveryResult> TCliRunner::Discover(const TKVRServer& server) {
  if (FPauseBeforeJob) {
    WaitAfterStoppedJob();
    if (FStopSignal != 0) {
      FStoppedBySignal = true;
      return std::nullopt;
    }
  }
  FWindow.BeginJob(server.ID);
  FProgress.StartJob();
  FJobFirstRequest = FEngine.RequestsMade();
  // Switches both status texts to the discovery's, so it is set before the first draw and cleared
  // as soon as the timer loop ends.
  FDiscovering = true;
  if (!Call([&] { FEngine.StartDiscovery(server); })) RunTimer();
  FDiscovering = false;
  if (!FEngine.Ready()) Call([&] { FEngine.StopDownload(); });
  FWindow.ClearStatus();
  const TVillageDiscovery& discovery = FEngine.Discovery();
  FPauseBeforeJob = !discovery.Found();
  // A discovery that succeeded is returned even if a signal has come since; the callers look at
  // the signal themselves.
  if (discovery.Found()) return discovery.Result();
  if (FStopSignal != 0) {
    FStoppedBySignal = true;
    return std::nullopt;
  }
  TCliJobReport report = ReportOf(discovery.Outcome());
  report.ID = server.ID;
  FWindow.ShowError(server.ID + ": " + FailureText(report.Reason, report.URL));
  // Recorded as a job without a village, so that the summary and RunMirror's stopOnError see the
  // failed discovery.
  FSummary.Jobs.push_back(report);
  return std::nullopt;
}

int TCliRunner::RunDiscover(const TKVRServer& server, const std::string& listFile) {
  const std::optional<TDiscoveryResult> result = Discover(server);
  // Either the failure has been shown or a signal came, in which case Run puts the signal's status
  // in place of this one.
  if (!result) return CliExitJobFailed;
  const std::string lines = DiscoveredBatchText(*result);
  // Without a file the lines are the program's output, CP932 as a batch file holds them.
  if (listFile.empty()) {
    std::cout << lines << std::flush;
  } else if (auto failure = Call([&] {
               TAtomicFile file(listFile);
               file.Write(lines);
               file.Commit();
             })) {
    FWindow.ShowError(*failure);
    return CliExitJobFailed;
  }
  // Goes to the errors, as the output may be holding the batch lines.
  FWindow.ShowError(DiscoverySummaryText(*result));
  return CliExitOK;
}

void TCliRunner::RunMirror(const std::vector<TKVRServer>& servers, bool stopOnError) {
  for (const TKVRServer& server : servers) {
    if (FStopSignal != 0) FStoppedBySignal = true;
    if (FStoppedBySignal) break;
    const std::optional<TDiscoveryResult> result = Discover(server);
    // Without a result the mirror passes to the next server, unless stopOnError ends it below.
    if (result) {
      FWindow.WriteOutput(DiscoverySummaryText(*result));
      RunSteps(DiscoveredSteps(*result), "", stopOnError);
    }
    const bool allArchived = std::all_of(FSummary.Jobs.begin(), FSummary.Jobs.end(),
                                         [](const auto& job) { return IsArchived(job.Outcome); });
    // With stopOnError, RunSteps leaves only its own server's list; this test ends the mirror as a
    // whole.
    if (stopOnError && !allArchived) break;
  }
}

TCliJobPosition TCliRunner::Position() const {
  const TJobCounters counters = FEngine.Counters();
  const TMainWindowState& state = FEngine.State();
  TCliJobPosition at;
  at.Vid = counters.Vid;
  at.Title = state.VTitle;
  at.TaskID = counters.TaskID;
  at.TurnNo = counters.TurnNo;
  at.TaskSubID = counters.TaskSubID;
  at.PageNo = counters.PageNo;
  at.LastTurn = counters.LastTurn;
  at.LastPage = counters.LastPage;
  at.Queued = FEngine.QueuedRequests();
  // The timer is on between requests and off during one. TCliProgress takes new counts only in the
  // first state, apart from a job's first draw.
  at.Waiting = state.TimerEnabled;
  at.Countdown = state.Countdown;
  return at;
}

void TCliRunner::PrintSummary(const ITickClock::TimePoint& started) {
  // Added to, not set, since the lanes have reported into the same summary before this.
  FSummary.Requests += FEngine.RequestsMade();
  FSummary.Bytes += FEngine.BytesReceived();
  FSummary.Elapsed = std::chrono::duration_cast<std::chrono::seconds>(FClock.Now() - started);
  FSummary.LogFolder = FEngine.Settings().LogPath();
  // The page is named only if it exists, so the summary never points to a missing file.
  if (FileExists(FSummary.LogFolder + LibraryIndexName))
    FSummary.IndexPage = FSummary.LogFolder + LibraryIndexName;
  for (const std::string& line : SummaryLines(FSummary)) FWindow.WriteOutput(line);
}
