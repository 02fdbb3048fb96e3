#include "cli/CliBatch.h"

#include <optional>

#include "cli/CliCommand.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kGetCommand = "!GET ";

TCliBatchStep Step(TCliBatchStep::TKind kind, int line, const std::string& utf8Message) {
  TCliBatchStep step;
  step.Kind = kind;
  step.Line = line;
  step.Message = UTF8ToCP932(utf8Message);
  return step;
}

// One line that is not blank: a job, a line passed over, or the end of the batch.
std::optional<TCliBatchStep> ReadLine(const std::string& text, int number,
                                      const std::vector<TKVRServer>& servers) {
  using K = TCliBatchStep::TKind;
  const std::string command = UpperCase(text);
  if (command == "!EXIT") return Step(K::Exit, number, "");
  // There is no window to minimise or restore.
  if (command == "!MINI" || command == "!RESTORE") return std::nullopt;
  std::string job = text;
  if (command.starts_with(kGetCommand)) {
    job = text.substr(kGetCommand.size());
  } else if (text[0] == '!') {
    return Step(K::PassOver, number, "unknown command: " + CP932ToUTF8(text));
  }
  const size_t comma = job.find(',');
  if (comma == std::string::npos)
    return Step(K::PassOver, number, "not a line of the form ID,VID: " + CP932ToUTF8(text));
  const std::string id = job.substr(0, comma);
  const std::string numberText = job.substr(comma + 1);
  TCliBatchStep step;
  step.Line = number;
  if (!ParseVillageNumber(numberText, step.Vid)) {
    step.Kind = K::PassOver;
    step.Message = BadVillageNumberMessage(numberText);
  } else if (const TKVRServer* server = FindServer(id, servers)) {
    step.Server = *server;
  } else {
    step.Kind = K::PassOver;
    step.Message = UnknownServerMessage(id, servers);
  }
  return step;
}

}  // namespace

std::vector<TCliBatchStep> ReadCliBatch(const std::string& bytes,
                                        const std::vector<TKVRServer>& servers) {
  std::vector<TCliBatchStep> steps;
  std::vector<std::string> lines = SplitLines(bytes);
  if (!lines.empty() && lines[0].starts_with(kByteOrderMark)) {
    lines[0].erase(0, kByteOrderMark.size());
    steps.push_back(Step(TCliBatchStep::TKind::Note, 1,
                         "a UTF-8 byte-order mark is ignored (batch files are read as CP932)"));
  }
  bool utf8Hinted = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Trim(lines[i]).empty()) continue;
    const int number = static_cast<int>(i + 1);
    std::optional<TCliBatchStep> step = ReadLine(lines[i], number, servers);
    if (!step) continue;
    // A line passed over because an editor wrote it in UTF-8 is said once.
    if (step->Kind == TCliBatchStep::TKind::PassOver && !utf8Hinted && LooksLikeUTF8(lines[i])) {
      utf8Hinted = true;
      steps.push_back(Step(TCliBatchStep::TKind::Note, number, ""));
      steps.back().Message = FormatS(SBatchLineLooksLikeUTF8, UTF8ToCP932(lines[i]));
    }
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::string UnknownServerMessage(const std::string& id, const std::vector<TKVRServer>& servers) {
  std::string configured;
  for (const TKVRServer& server : servers)
    configured += (configured.empty() ? "" : ", ") + server.ID;
  return "unknown server ID: " + id + " (configured: " + configured + ")";
}

const TKVRServer* FindServer(const std::string& id, const std::vector<TKVRServer>& servers) {
  for (const TKVRServer& server : servers)
    if (server.ID == id) return &server;
  return nullptr;
}
