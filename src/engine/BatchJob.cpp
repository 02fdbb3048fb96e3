/*
 * Works off a queue of batch lines from the front until one of them starts a job. LoadBatchJob
 * replaces the queue and AppendLines extends it. ExecuteBatchJob returns as soon as a job has
 * started, so it has to be called again to go on with the rest. During start-up the window
 * commands ahead of the first job line are carried out, and EndStarting releases what waits behind
 * them.
 */
#include "engine/BatchJob.h"

#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

bool IsBatchText(const std::string& bytes) {
  using K = TBatchLine::TKind;
  if (bytes.find('\0') != std::string::npos) return false;
  bool lines = false;
  // Blank lines are ignored, so a file of nothing else leaves lines false and is refused.
  for (const std::string& text : ReadBatchFile(bytes, DesktopBatchRules).Lines) {
    const TBatchLine line = ReadBatchLine(text, DesktopBatchRules);
    if (line.Kind == K::PassOver || Trim(text).empty()) continue;
    lines = true;
    int vid = 0;
    // A short-form line needs its comma and its number; a "!" line is a command.
    if (line.Kind == K::Get && text[0] != '!' &&
        (!line.HasComma || !TryStrToInt(line.NumberText, vid)))
      return false;
  }
  return lines;
}

TBatchRunner::TBatchRunner(TDownloadJob& job) : FJob(job) {}

void TBatchRunner::LoadBatchJob(const std::vector<std::string>& args) {
  FLines.clear();
  FBatchMode = false;
  FFileName = args.empty() ? "" : args[0];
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
      // A file holding just "!MINI" empties the list during start-up without a report; EndStarting
      // then calls again, and the completion is shown.
      if (!FStarting) {
        window.AddHTTPLog(SDownloadCompleted);
        window.ShowInformation(FBatchMode ? SBatchCompleted : SDownloadCompleted);
        window.BatchEnded();
      }
      FJob.SetCountdown(FJob.Settings().DownloadInterval());
      return;
    }
    const TBatchLine line = ReadBatchLine(FLines.front(), DesktopBatchRules);
    // The line leaves the list before it is carried out, so a number that fails to convert does
    // not block the lines behind it.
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
          // The long form goes back; it reads as the same Get line next time because it already
          // begins with "!".
          FLines.push_front(line.Text);
          return;
        }
        const int vid = StrToInt(line.NumberText);
        const TKVRServer* server = FindServer(line.ID, FJob.Settings().Servers);
        if (server == nullptr) HintUTF8Line(line.Text);
        // False means the village was skipped as saved, so the loop goes on with the next line.
        if (server != nullptr && FJob.StartJob(*server, vid, TDownloadJob::BatchStart)) return;
        break;
      }
      case K::PassOver:
      case K::Unknown:
        break;  // dropped without a message, as a server ID that names no server
    }
  }
}

void TBatchRunner::HintUTF8Line(const std::string& line) {
  if (FUTF8Hinted || !FJob.Settings().CompleteArchive || !LooksLikeUTF8(line)) return;
  FUTF8Hinted = true;
  FJob.Window().AddHTTPLog(FFileName + ": " + FormatS(SBatchLineLooksLikeUTF8, UTF8ToCP932(line)));
}

void TBatchRunner::EndStarting() {
  FStarting = false;
  if (FBatchMode) {
    // BatchStart keeps the countdown as it finds it; without this the first job would wait out the
    // whole download interval.
    FJob.SetCountdown(TDownloadJob::FirstCountdown);
    ExecuteBatchJob();
  }
}
