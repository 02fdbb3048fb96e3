#include "engine/BatchJob.h"

#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"

TBatchRunner::TBatchRunner(TDownloadJob& job) : FJob(job) {}

void TBatchRunner::LoadBatchJob(const std::vector<std::string>& args) {
  FLines.clear();
  FBatchMode = false;
  if (!args.empty() && FileExists(args[0])) {
    if (std::optional<std::string> text = ReadFileBytes(args[0]))
      for (std::string& line : ReadBatchFile(*text, DesktopBatchRules).Lines)
        FLines.push_back(std::move(line));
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
  using K = TBatchLine::TKind;
  INVKMainWindow& window = FJob.Window();
  for (;;) {
    if (FLines.empty()) {
      FJob.SetReady(true);
      if (!FStarting) {
        window.AddHTTPLog(SDownloadCompleted);
        window.ShowInformation(FBatchMode ? SBatchCompleted : SDownloadCompleted);
        window.BatchEnded();
      }
      FJob.SetCountdown(FJob.Settings().DownloadInterval());
      return;
    }
    const TBatchLine line = ReadBatchLine(FLines.front(), DesktopBatchRules);
    FLines.pop_front();
    switch (line.Kind) {
      case K::Exit:
        // Before start-up has ended the window is not yet the program's main window.
        if (!FStarting) window.CloseMainWindow();
        break;
      case K::Mini:
        window.MinimizeMainWindow();
        break;
      case K::Restore:
        window.RestoreMainWindow();
        break;
      case K::Get: {
        if (FStarting) {
          FLines.push_front(line.Text);
          return;
        }
        const int vid = StrToInt(line.NumberText);
        const TKVRServer* server = FindServer(line.ID, FJob.Settings().Servers);
        if (server != nullptr && FJob.StartJob(*server, vid, TDownloadJob::BatchStart)) return;
        break;
      }
      case K::PassOver:
      case K::Unknown:
        break;  // dropped without a message, as a server ID that names no server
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
