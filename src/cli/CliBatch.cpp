/*
 * Turns the bytes of a batch file into the steps that a run carries out or reports. ReadCliBatch
 * splits the bytes into lines and hands them one by one to ReadLine, which gives a job, a line
 * passed over with its reason, the end of the batch, or nothing. Notes go into the same list ahead
 * of the steps they concern, so the order of the list is the order of the report.
 */
#include "cli/CliBatch.h"

#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliText.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

TCliBatchStep Step(TCliBatchStep::TKind kind, int line, const std::string& message) {
  TCliBatchStep step;
  step.Kind = kind;
  step.Line = line;
  step.Message = message;
  return step;
}

// One line: a job, a line passed over with its reason, the end of the batch, or nothing.
std::optional<TCliBatchStep> ReadLine(const std::string& text, int number,
                                      const std::vector<TKVRServer>& servers) {
  using K = TCliBatchStep::TKind;
  const TBatchLine line = ReadBatchLine(text, CliBatchRules);
  switch (line.Kind) {
    case TBatchLine::TKind::Exit:
      return Step(K::Exit, number, "");
    // There is no window to minimise or restore.
    case TBatchLine::TKind::PassOver:
    case TBatchLine::TKind::Mini:
    case TBatchLine::TKind::Restore:
      return std::nullopt;
    case TBatchLine::TKind::Unknown:
      return Step(K::PassOver, number, TrArgs("unknown command: {1}", {text}));
    case TBatchLine::TKind::Get:
      break;
  }
  if (!line.HasComma)
    return Step(K::PassOver, number, TrArgs("not a line of the form ID,VID: {1}", {text}));
  // Kind stays Job from the struct's default, so the good path sets no kind. The number is checked
  // before the server: a line with both wrong is reported for its number.
  TCliBatchStep step;
  step.Line = number;
  if (!ParseVillageNumber(line.NumberText, step.Vid)) {
    step.Kind = K::PassOver;
    step.Message = BadVillageNumberMessage(line.NumberText);
  } else if (const TKVRServer* server = FindServer(line.ID, servers)) {
    step.Server = *server;
  } else {
    step.Kind = K::PassOver;
    step.Message = UnknownServerMessage(line.ID, servers);
  }
  return step;
}

}  // namespace

std::vector<TCliBatchStep> ReadCliBatch(const std::string& bytes,
                                        const std::vector<TKVRServer>& servers) {
  std::vector<TCliBatchStep> steps;
  const TBatchFile file = ReadBatchFile(bytes, CliBatchRules);
  if (file.ByteOrderMark)
    steps.push_back(Step(TCliBatchStep::TKind::Note, 1,
                         Tr("a UTF-8 byte-order mark is ignored (batch files are read as CP932)")));
  bool utf8Hinted = false;
  for (size_t i = 0; i < file.Lines.size(); ++i) {
    const std::string& line = file.Lines[i];
    const int number = static_cast<int>(i + 1);
    std::optional<TCliBatchStep> step = ReadLine(line, number, servers);
    if (!step) continue;
    // A line passed over because an editor wrote it in UTF-8 is said once.
    if (step->Kind == TCliBatchStep::TKind::PassOver && !utf8Hinted && LooksLikeUTF8(line)) {
      utf8Hinted = true;
      steps.push_back(Step(TCliBatchStep::TKind::Note, number,
                           FormatS(SBatchLineLooksLikeUTF8, UTF8ToCP932(line))));
    }
    // An Exit step does not end this loop: the lines behind it become steps too, and whoever runs
    // the list has to stop there.
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::string UnknownServerMessage(const std::string& id, const std::vector<TKVRServer>& servers) {
  std::string configured;
  for (const TKVRServer& server : servers)
    configured += (configured.empty() ? "" : ", ") + server.ID;
  return TrArgs("unknown server ID: {1} (configured: {2})", {id, configured});
}
