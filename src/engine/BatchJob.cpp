#include "engine/BatchJob.h"

#include <algorithm>

#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"

namespace {

const std::string GetCommand = "!GET ";
// The ID starts at the sixth character of a "!GET " line.
constexpr size_t IDStart = 5;

}  // namespace

TBatchRunner::TBatchRunner(TDownloadJob& job) : FJob(job) {}

void TBatchRunner::LoadBatchJob(const std::vector<std::string>& args) {
  FLines.clear();
  FBatchMode = false;
  if (!args.empty() && FileExists(args[0])) {
    if (std::optional<std::string> text = ReadFileBytes(args[0]))
      for (std::string& line : SplitLines(*text)) FLines.push_back(std::move(line));
  }
  FBatchMode = !FLines.empty();
  FPanelVisible = FBatchMode;
}

void TBatchRunner::AppendLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  FLines.insert(FLines.end(), lines.begin(), lines.end());
  FBatchMode = true;
  FPanelVisible = true;
}

void TBatchRunner::ExecuteBatchJob() {
  INVKMainWindow& window = FJob.Window();
  for (;;) {
    if (FLines.empty()) {
      FJob.SetReady(true);
      if (!FStarting) {
        window.AddHTTPLog(SDownloadCompleted);
        window.ShowInformation(FBatchMode ? SBatchCompleted : SDownloadCompleted);
        window.BatchEnded();
      }
      FJob.SetCountdown(FJob.Settings().DownloadInterval);
      return;
    }
    std::string line = FLines.front();
    FLines.pop_front();
    // An empty line has no first character to read; it is dropped like an unknown command.
    // A line of blanks is not empty: it is read in the short form like any other line.
    if (line.empty()) continue;
    if (line[0] != '!') line = GetCommand + line;
    const std::string command = UpperCase(line);

    if (command == "!EXIT") {
      // Before start-up has ended the window is not yet the program's main window.
      if (!FStarting) window.CloseMainWindow();
    } else if (command == "!MINI") {
      window.MinimizeMainWindow();
    } else if (command == "!RESTORE") {
      window.RestoreMainWindow();
    } else if (command.starts_with(GetCommand)) {
      if (FStarting) {
        FLines.push_front(line);
        return;
      }
      size_t comma = line.find(',', IDStart);
      std::string id = comma == std::string::npos ? "" : line.substr(IDStart, comma - IDStart);
      std::string number = comma == std::string::npos ? line : line.substr(comma + 1);
      int vid = StrToInt(number);
      const std::vector<TKVRServer>& servers = FJob.Settings().Servers;
      const auto server = std::find_if(servers.begin(), servers.end(),
                                       [&](const TKVRServer& s) { return s.ID == id; });
      if (server != servers.end() && !FJob.SkipSavedVillage(*server, vid)) {
        FJob.StartDownload(*server, vid);
        FJob.SetReady(false);
        FJob.SetTimer(true);
        return;
      }
    }
  }
}

void TBatchRunner::EndStarting() {
  FStarting = false;
  if (FBatchMode) {
    FJob.SetCountdown(TDownloadJob::FirstCountdown);
    ExecuteBatchJob();
  }
}
