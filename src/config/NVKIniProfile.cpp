/*
 * Holds an INI file in memory as a list of lines, each with its own line end, so that untouched
 * lines go back byte for byte. Reads and writes search those lines afresh: FindSection gives the
 * header, SectionEnd the limit, FindKey the entry. A change is made on a copy of the list and
 * handed to Replace, which writes the whole file and only then adopts the copy, keeping memory and
 * disk in step. The file is read only in the constructor, so a change made to it by others
 * afterwards is not seen and is overwritten by the next write.
 */
#include "config/NVKIniProfile.h"

#include <algorithm>

#include "config/NVKChars.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

// ASCII letters compare without case; the second byte of a double-byte
// character is compared exactly, so that it never folds into another letter.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The bytes 83 41 and 83 61 are two different characters, although 41 and 61 alone are "A" and
    // "a"; folding the second byte would make them equal.
    if (IsCP932LeadByte(static_cast<unsigned char>(a[i]))) {
      if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
      // Steps over the second byte, in addition to the loop's own step.
      ++i;
      continue;
    }
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool SectionHeader(const std::string& text, std::string& name) {
  const std::string line = Trim(text);
  // The last "]" closes the name and whatever follows it is ignored: "[ Server_HN ] x" gives
  // "Server_HN".
  const size_t close = line.rfind(']');
  if (line.empty() || line[0] != '[' || close == std::string::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyLine(const std::string& text, std::string& key, std::string& value) {
  // Only the first "=" divides, so "QueryVid=vid=%d" gives the value "vid=%d". A ";" makes a
  // comment only at the start of the line; after a value it belongs to the value.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(text.substr(0, eq));
  if (key.empty() || key[0] == ';') return false;
  value = Trim(text.substr(eq + 1));
  return true;
}

}  // namespace

TNVKIniProfile::TNVKIniProfile(const std::string& fileName) : FFileName(fileName) {
  const std::optional<std::string> content = ReadFileBytes(fileName);
  // Tells a file that is absent, which may be created, from one that is there but unreadable.
  // WriteString must refuse the latter, or its contents would be replaced by the few lines known
  // here.
  FUnreadable = !content && (FileExists(fileName) || DirectoryExists(fileName));
  const std::string bytes = content.value_or(std::string());
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      // The last line may lack an end; the empty End records that, so it is written back the same
      // way.
      FLines.push_back({bytes.substr(start), ""});
      break;
    }
    // CR LF counts as one end, a lone CR or LF as one each. At the end of the file compare looks
    // at the single byte left, so a final CR has length 1.
    size_t endLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    FLines.push_back({bytes.substr(start, end - start), bytes.substr(end, endLength)});
    start = end + endLength;
  }
}

size_t TNVKIniProfile::FindSection(const std::string& section) const {
  std::string name;
  for (size_t i = 0; i < FLines.size(); ++i) {
    // The first match wins: a later section of the same name is not reached by reads or writes.
    if (SectionHeader(FLines[i].Text, name) && SameName(name, section)) return i;
  }
  return FLines.size();
}

size_t TNVKIniProfile::SectionEnd(size_t header) const {
  std::string name;
  size_t i = header + 1;
  while (i < FLines.size() && !SectionHeader(FLines[i].Text, name)) ++i;
  return i;
}

size_t TNVKIniProfile::FindKey(size_t header, size_t end, const std::string& key) const {
  std::string name, value;
  for (size_t i = header + 1; i < end; ++i) {
    if (KeyLine(FLines[i].Text, name, value) && SameName(name, key)) return i;
  }
  return end;
}

bool TNVKIniProfile::ReadRaw(const std::string& section, const std::string& key,
                             std::string& value) const {
  const size_t header = FindSection(section);
  if (header == FLines.size()) return false;
  const size_t end = SectionEnd(header);
  const size_t at = FindKey(header, end, key);
  std::string name;
  return at != end && KeyLine(FLines[at].Text, name, value);
}

std::string TNVKIniProfile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& def) const {
  std::string value;
  if (!ReadRaw(section, key, value)) return def;
  // Quotes come off only as a pair around at least two characters; a value that is a single quote
  // mark stays as it is.
  const char quote = value.size() >= 2 && value.front() == value.back() ? value.front() : '\0';
  if (quote == '"' || quote == '\'') value = value.substr(1, value.size() - 2);
  // The limit applies after the outer quotes are gone but before doubled ones are joined, so both
  // halves of a doubled quote count.
  if (value.size() > MaxValueLength) value.resize(MaxValueLength);
  if (quote != '"') return value;
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    out += value[i];
    // Takes the second of two quotes along with the first: a""b becomes a"b.
    if (value[i] == '"' && i + 1 < value.size() && value[i + 1] == '"') ++i;
  }
  return out;
}

int TNVKIniProfile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  // A missing key is passed on as an empty text, which is no integer, so def results.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TNVKIniProfile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TNVKIniProfile::HasKey(const std::string& section, const std::string& key) const {
  std::string value;
  return ReadRaw(section, key, value);
}

std::vector<std::string> TNVKIniProfile::ReadSections() const {
  // The names fill a buffer one after another, each with a NUL, and a final
  // NUL ends the list; a name that does not fit whole is not listed.
  std::vector<std::string> names;
  size_t used = 0;
  std::string name;
  for (const TLine& line : FLines) {
    if (!SectionHeader(line.Text, name)) continue;
    // The two added bytes are the name's own NUL and the final one. With 16380 bytes used, a name
    // of 2 bytes still fits and one of 3 does not; the list ends there, even if a later name were
    // shorter.
    if (used + name.size() + 1 + 1 > SectionBufferSize) break;
    used += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

std::string TNVKIniProfile::NewLineEnd() const {
  // New lines take the first line end found in the file, and CR LF when it has none.
  for (const TLine& line : FLines) {
    if (!line.End.empty()) return line.End;
  }
  return "\r\n";
}

bool TNVKIniProfile::WriteString(const std::string& section, const std::string& key,
                                 const std::string& value) {
  // A line break would split the entry and change the lines after it.
  if (FUnreadable || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    return false;
  }
  const std::string nl = NewLineEnd();
  // The copy has the same indices as FLines, so positions found in one hold in the other.
  std::vector<TLine> lines = FLines;
  const size_t header = FindSection(section);
  if (header == FLines.size()) {
    // Without an end on the old last line, the new header would be glued to it.
    if (!lines.empty() && lines.back().End.empty()) lines.back().End = nl;
    lines.push_back({"[" + section + "]", nl});
    lines.push_back({key + "=" + value, nl});
    return Replace(std::move(lines));
  }
  const size_t end = SectionEnd(header);
  const size_t at = FindKey(header, end, key);
  std::string name, old;
  if (at != end && KeyLine(lines[at].Text, name, old)) {
    // The key keeps the spelling it has in the file, but blanks around "=" are dropped.
    lines[at].Text = name + "=" + value;
    return Replace(std::move(lines));
  }
  // A new key follows the section's last line that is not blank.
  size_t insert = end;
  while (insert > header + 1 && Trim(lines[insert - 1].Text).empty()) --insert;
  // With the header at 4, a key at 5, a blank line at 6 and the next header at 7, insert goes from
  // 7 to 6, above the blank. In an empty section this line is the header itself.
  if (lines[insert - 1].End.empty()) lines[insert - 1].End = nl;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), TLine{key + "=" + value, nl});
  return Replace(std::move(lines));
}

bool TNVKIniProfile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TNVKIniProfile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TNVKIniProfile::RenameSection(const std::string& section, const std::string& name) {
  const size_t header = FindSection(section);
  // A missing section is a failure here, whereas EraseSection counts it as done.
  if (header == FLines.size() || HasLineBreak(name)) return false;
  std::vector<TLine> lines = FLines;
  lines[header].Text = "[" + name + "]";
  return Replace(std::move(lines));
}

bool TNVKIniProfile::EraseSection(const std::string& section) {
  const size_t header = FindSection(section);
  if (header == FLines.size()) return true;
  std::vector<TLine> lines = FLines;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
              lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  return Replace(std::move(lines));
}

bool TNVKIniProfile::ArrangeSections(const std::vector<std::string>& order) {
  // blocks holds the sections in the wanted order, places the same ranges in file order, and place
  // i receives block i. For a file with A, B, C and the order C, A, the places are those of A and
  // C, so the result is C, B, A.
  struct TBlock {
    size_t Begin, End;
    bool operator==(const TBlock&) const = default;
  };
  std::vector<TBlock> blocks;  // in the order asked for
  for (const std::string& section : order) {
    const size_t header = FindSection(section);
    // Two names that differ only in letter case find the same header; listing it twice would copy
    // its lines twice.
    const bool listed = std::any_of(blocks.begin(), blocks.end(),
                                    [&](const TBlock& block) { return block.Begin == header; });
    if (header != FLines.size() && !listed) blocks.push_back({header, SectionEnd(header)});
  }
  std::vector<TBlock> places = blocks;
  std::sort(places.begin(), places.end(),
            [](const TBlock& a, const TBlock& b) { return a.Begin < b.Begin; });
  if (places == blocks) return true;
  std::vector<TLine> from = FLines;
  // A last line without its end may move before others.
  if (!from.empty() && from.back().End.empty()) from.back().End = NewLineEnd();
  std::vector<TLine> lines;
  size_t next = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    // First the untouched lines between the previous place and this one, then the block that
    // belongs here.
    lines.insert(lines.end(), from.begin() + static_cast<std::ptrdiff_t>(next),
                 from.begin() + static_cast<std::ptrdiff_t>(places[i].Begin));
    lines.insert(lines.end(), from.begin() + static_cast<std::ptrdiff_t>(blocks[i].Begin),
                 from.begin() + static_cast<std::ptrdiff_t>(blocks[i].End));
    next = places[i].End;
  }
  lines.insert(lines.end(), from.begin() + static_cast<std::ptrdiff_t>(next), from.end());
  return Replace(std::move(lines));
}

bool TNVKIniProfile::Replace(std::vector<TLine> lines) {
  std::string bytes;
  for (const TLine& line : lines) bytes += line.Text + line.End;
  // Through a symbolic link the file it leads to is replaced, and the link stays.
  const std::optional<std::string> target = WritableSaveTarget(FFileName);
  // Nothing has been written yet at this point.
  if (!target) return false;
  try {
    TAtomicFile file(*target);
    file.Write(bytes);
    file.Commit();
  } catch (const Exception&) {
    return false;
  }
  // Reached only after Commit returned, so a failed write leaves the lines in memory as they were.
  FLines = std::move(lines);
  return true;
}
