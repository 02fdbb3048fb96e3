/*
 * Makes the window's texts from the job's values, without keeping any state of its own.
 */
#include "engine/MainWindowState.h"

#include "config/NVKResourceString.h"
#include "engine/JobPlan.h"

namespace {

// The separator goes before each line but the first, so no newline trails and an empty list gives
// an empty text. The flag, unlike a test for empty text, keeps an empty first line: "" and "a"
// give "\na".
template <class TLines, class TLineOf>
std::string JoinLines(const TLines& lines, TLineOf lineOf) {
  std::string text;
  bool first = true;
  for (const auto& line : lines) {
    if (!first) text += '\n';
    first = false;
    text += lineOf(line);
  }
  return text;
}

}  // namespace

std::string DownloadingURLText(const TMainWindowState& state) {
  return state.CurrentFetched ? SDownloadedMark + state.CurrentURL : state.CurrentURL;
}

std::string ExecuteButtonCaption(bool ready) {
  return ready ? SButtonExecuteCaption : SButtonStopCaption;
}

std::string ExecuteButtonHint(bool ready) { return ready ? SButtonExecuteHint : SButtonStopHint; }

std::string QueueText(const std::deque<TQueueEntry>& queue) {
  return JoinLines(queue, [](const TQueueEntry& entry) { return QueueLine(entry); });
}

std::string BatchText(const std::deque<std::string>& lines) {
  return JoinLines(lines, [](const std::string& line) { return line; });
}
