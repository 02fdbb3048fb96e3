#pragma once
// The batch runner: the lines of a batch file carried out one after another, and the end
// of every job.

#include <deque>
#include <string>
#include <vector>

#include "engine/BatchLine.h"
#include "engine/DownloadJob.h"

// The desktop's runner drops an empty line, reads a line of blanks as a short-form line,
// and keeps a byte-order mark as part of the first line (which then names no server).
inline constexpr TBatchRules DesktopBatchRules{false, false};

// Whether a file's bytes are a batch file: text of at least one line, each line that is
// not blank a command ("!...") or an "ID,number" line.
bool IsBatchText(const std::string& bytes);

class TBatchRunner {
 public:
  explicit TBatchRunner(TDownloadJob& job);

  // The batch list from the file named by the first of args (CP932), if it exists.
  void LoadBatchJob(const std::vector<std::string>& args);
  // Carries out lines from the front of the list until one starts a job; with the list
  // empty, ready mode and (after start-up) the end reported. Throws EConvertError for a
  // village number that is not an integer; the line is gone by then.
  void ExecuteBatchJob();
  // The start-up phase is over (the debug window's creation): the batch starts.
  void EndStarting();
  // The start-up phase begins (the main window's creation).
  void BeginStarting() { FStarting = true; }
  // Lines queued as a batch file's are loaded: batch mode, the panel shown.
  void AppendLines(const std::vector<std::string>& lines);

  // The start and stop button ends batch mode; stopping also empties the list.
  void ClearBatchMode() { FBatchMode = false; }
  void ClearLines() { FLines.clear(); }

  const std::deque<std::string>& Lines() const { return FLines; }
  // A batch file gave lines, and the start and stop button has not been used since.
  bool BatchMode() const { return FBatchMode; }
  // The batch panel is shown once a batch file gave lines.
  bool PanelVisible() const { return FPanelVisible; }

 private:
  // A line that names no server because an editor wrote it in UTF-8 is said once, in
  // the complete archive's log.
  void HintUTF8Line(const std::string& line);

  TDownloadJob& FJob;
  std::string FFileName;
  bool FUTF8Hinted = false;
  std::deque<std::string> FLines;
  bool FBatchMode = false;
  bool FStarting = false;
  bool FPanelVisible = false;
};
