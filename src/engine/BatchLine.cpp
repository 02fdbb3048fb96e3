/*
 * Splits batch text into lines and reads one line at a time into a typed command, keeping no state
 * between calls.
 */
#include "engine/BatchLine.h"

#include "config/NVKSysUtils.h"

namespace {

const std::string ByteOrderMark = "\xEF\xBB\xBF";
const std::string GetCommand = "!GET ";

}  // namespace

TBatchFile ReadBatchFile(const std::string& bytes, const TBatchRules& rules) {
  TBatchFile file;
  file.Lines = SplitLines(bytes);
  if (rules.PassOverByteOrderMark && !file.Lines.empty() &&
      file.Lines[0].starts_with(ByteOrderMark)) {
    file.Lines[0].erase(0, ByteOrderMark.size());
    file.ByteOrderMark = true;
  }
  return file;
}

TBatchLine ReadBatchLine(const std::string& line, const TBatchRules& rules) {
  using K = TBatchLine::TKind;
  TBatchLine read;
  if (line.empty() || (rules.PassOverBlankLines && Trim(line).empty())) return read;
  // Lengthening the short form first lets both spellings share the parsing below: "a,12" becomes
  // "!GET a,12", the comma is found at index 6, ID is "a" and NumberText is "12".
  read.Text = line[0] == '!' ? line : GetCommand + line;
  const std::string command = UpperCase(read.Text);
  if (command == "!EXIT") {
    read.Kind = K::Exit;
  } else if (command == "!MINI") {
    read.Kind = K::Mini;
  } else if (command == "!RESTORE") {
    read.Kind = K::Restore;
  } else if (command.starts_with(GetCommand)) {
    read.Kind = K::Get;
    const size_t comma = read.Text.find(',', GetCommand.size());
    read.HasComma = comma != std::string::npos;
    read.ID = read.HasComma ? read.Text.substr(GetCommand.size(), comma - GetCommand.size()) : "";
    // Without a comma NumberText begins with "!GET ", so converting it to an integer fails instead
    // of yielding a wrong village.
    read.NumberText = read.HasComma ? read.Text.substr(comma + 1) : read.Text;
  } else {
    read.Kind = K::Unknown;
  }
  return read;
}
