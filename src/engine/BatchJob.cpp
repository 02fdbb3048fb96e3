// The batch runner: the lines of a batch file carried out one after another, and the end
// of every job.

#include <algorithm>

#include "DownloadEngine.h"
#include "NVKResourceString.h"
#include "NVKSysUtils.h"

namespace {

const std::string GetCommand = "!GET ";
// The ID starts at the sixth character of a "!GET " line.
constexpr size_t kIDStart = 5;

}  // namespace

void TDownloadEngine::LoadBatchJob(const std::vector<std::string>& args) {
  State.REditBatchJob.clear();
  FBatchMode = false;
  if (!args.empty() && FileExists(args[0])) {
    if (std::optional<std::string> text = ReadFileBytes(args[0]))
      for (std::string& line : SplitLines(*text)) State.REditBatchJob.push_back(std::move(line));
  }
  FBatchMode = !State.REditBatchJob.empty();
  State.PanelBottomVisible = FBatchMode;
}

void TDownloadEngine::ExecuteBatchJob() {
  for (;;) {
    if (State.REditBatchJob.empty()) {
      SetReady(true);
      if (!FStarting) {
        FWindow.AddHTTPLog(SDownloadCompleted);
        FWindow.ShowInformation(FBatchMode ? SBatchCompleted : SDownloadCompleted);
      }
      State.EditInterval = std::to_string(FIniFile->DownloadInterval);
      return;
    }
    std::string line = State.REditBatchJob.front();
    State.REditBatchJob.pop_front();
    // An empty line has no first character to read; it is dropped like an unknown command.
    // A line of blanks is not empty: it is read in the short form like any other line.
    if (line.empty()) continue;
    if (line[0] != '!') line = GetCommand + line;
    const std::string command = UpperCase(line);

    if (command == "!EXIT") {
      // Before start-up has ended the window is not yet the program's main window.
      if (!FStarting) FWindow.CloseMainWindow();
    } else if (command == "!MINI") {
      FWindow.MinimizeMainWindow();
    } else if (command == "!RESTORE") {
      FWindow.RestoreMainWindow();
    } else if (command.starts_with(GetCommand)) {
      if (FStarting) {
        State.REditBatchJob.push_front(line);
        return;
      }
      size_t comma = line.find(',', kIDStart);
      std::string id = comma == std::string::npos ? "" : line.substr(kIDStart, comma - kIDStart);
      std::string number = comma == std::string::npos ? line : line.substr(comma + 1);
      int vid = StrToInt(number);
      const auto server = std::find_if(FIniFile->Servers.begin(), FIniFile->Servers.end(),
                                       [&](const TKVRServer& s) { return s.ID == id; });
      if (server != FIniFile->Servers.end() && !SkipSavedVillage(*server, vid)) {
        StartDownload(*server, vid);
        SetReady(false);
        SetTimer(true);
        return;
      }
    }
  }
}

void TDownloadEngine::EndStarting() {
  FStarting = false;
  if (FBatchMode) {
    State.EditInterval = FirstCountdown;
    ExecuteBatchJob();
  }
}
