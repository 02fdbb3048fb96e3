#include "cli/CliRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "archive/LibraryIndex.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

constexpr std::chrono::seconds TickInterval{1};
// How soon a stop signal ends a wait between two ticks.
constexpr std::chrono::milliseconds StopCheckInterval{100};

// The errno value that keeps the batch file from being read, or 0.
int UnreadableFileError(const std::string& path) {
  if (!FileExists(path)) return DirectoryExists(path) ? EISDIR : ENOENT;
  return access(CP932ToUTF8(path).c_str(), R_OK) == 0 ? 0 : errno;
}

}  // namespace

void TSteadyTickClock::SleepUntil(TimePoint until, const volatile std::sig_atomic_t& stop) {
  for (TimePoint now = Now(); stop == 0 && now < until; now = Now())
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, StopCheckInterval));
}

TCliRunner::TCliRunner(TTerminalWindow& window, ITickClock& clock,
                       const volatile std::sig_atomic_t& stopSignal)
    : FWindow(window), FClock(clock), FStopSignal(stopSignal), FEngine(window) {
  FWindow.Attach([this] {
    return TTerminalJobValues{FEngine.Queue().size(), FEngine.State().TimerEnabled,
                              FEngine.State().Countdown};
  });
}

int TCliRunner::Run(const TCliCommand& command, const TProgramFolders& folders) {
  std::vector<std::string> args;
  if (command.Kind == TCliCommandKind::Batch) {
    if (int err = UnreadableFileError(command.BatchFile)) {
      FWindow.ShowError(command.BatchFile + ": " + SysErrorMessage(err));
      return CliExitUsage;
    }
    args.push_back(command.BatchFile);
  }
  if (!Call([&] { FEngine.FormCreate(folders, args); })) return CliExitJobFailed;
  if (command.Kind == TCliCommandKind::Servers) {
    ListServers();
    return CliExitOK;
  }
  if (command.Kind == TCliCommandKind::List) {
    ListLibrary();
    return CliExitOK;
  }
  if (command.Kind == TCliCommandKind::Index) return WriteIndex() ? CliExitOK : CliExitJobFailed;
  // In memory only: naveko-cli never saves the settings.
  if (command.Resume) FEngine.Settings().SkipSavedVillages = true;
  // A stop signal ends a request at once; the stop after the clock loop then stops the job.
  FEngine.SetTransferProgress([this] { return FStopSignal != 0; });
  // The desktop program's debug window ends the start-up phase as it is created.
  Call([&] { FEngine.EndStarting(); });
  if (command.Kind == TCliCommandKind::Get && !StartGet(command)) return CliExitUsage;
  RunTimer();
  return ExitStatus();
}

bool TCliRunner::Call(const std::function<void()>& entry) {
  try {
    entry();
    return true;
  } catch (const std::exception& e) {
    FFailed = true;
    // A transfer ended by a stop signal is no error of its own: the stop is in the log.
    if (FStopSignal == 0) FWindow.ShowError(e.what());
    return false;
  }
}

void TCliRunner::ListServers() {
  for (const TKVRServer& server : FEngine.Servers())
    FWindow.WriteOutput(server.ID + "\t" + server.ServerName + "\t" + server.URL);
}

void TCliRunner::ListLibrary() {
  for (const TLibraryVillage& v :
       ReadLibrary(FEngine.Settings().LogPath, ServerNames(FEngine.Servers()))) {
    // One line each: a title never breaks the line or the columns.
    std::string title = v.Title;
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c >= 0 && c < ' '; }, ' ');
    FWindow.WriteOutput(v.ServerID + "\t" + std::to_string(v.Vid) + "\t" + title + "\t" +
                        (v.Days > 0 ? std::to_string(v.Days) : "") + "\t" +
                        std::to_string(v.Bytes) + "\t" + ReadableTime(v.SavedAt) + "\t" +
                        (v.Complete ? SVillageComplete : SVillageIncomplete));
  }
}

bool TCliRunner::WriteIndex() {
  const std::string& logPath = FEngine.Settings().LogPath;
  if (!Call([&] { WriteLibraryIndex(logPath, ServerNames(FEngine.Servers())); })) return false;
  FWindow.WriteOutput(logPath + LibraryIndexName);
  return true;
}

// The server chosen by its ID and the village number, then the start command.
bool TCliRunner::StartGet(const TCliCommand& command) {
  const std::vector<TKVRServer>& servers = FEngine.Servers();
  const auto found = std::find_if(servers.begin(), servers.end(),
                                  [&](const TKVRServer& s) { return s.ID == command.ID; });
  if (found == servers.end()) {
    FWindow.ShowError(UTF8ToCP932("unknown server ID: ") + command.ID);
    return false;
  }
  const int index = static_cast<int>(found - servers.begin());
  Call([&] { FEngine.StartDownload(index, command.Vid); });
  return true;
}

void TCliRunner::RunTimer() {
  FWindow.TakeTimerStarted();
  ITickClock::TimePoint next = FClock.Now() + TickInterval;
  while (FEngine.State().TimerEnabled && !FWindow.CloseRequested() && FStopSignal == 0) {
    FWindow.DrawStatus();
    FClock.SleepUntil(next, FStopSignal);
    if (FStopSignal != 0) break;
    Call([&] { FEngine.TimerDownloadIntervalTimer(); });
    // A timer switched off for a request and on again counts its second from then.
    next = FWindow.TakeTimerStarted() ? FClock.Now() + TickInterval : next + TickInterval;
  }
  // A signal stops the job as the stop button does.
  if (FStopSignal != 0 && !FEngine.Ready()) Call([&] { FEngine.StopDownload(); });
  FWindow.ClearStatus();
}

int TCliRunner::ExitStatus() const {
  if (FStopSignal != 0) return 128 + FStopSignal;
  // A job still in running mode was cut off by "!EXIT" or left by a failure.
  return FFailed || FWindow.WasJobStopped() || !FEngine.Ready() ? CliExitJobFailed : CliExitOK;
}
