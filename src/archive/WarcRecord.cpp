/*
 * Looks up, changes and writes out the named fields of a record, keeping their order.
 */
#include "archive/WarcRecord.h"

#include "config/NVKSysUtils.h"

std::string TWarcRecord::Field(const std::string& name) const {
  const std::string wanted = UpperCase(name);
  for (const auto& [key, value] : Fields)
    if (UpperCase(key) == wanted) return value;
  return "";
}

// A field found keeps its place and its spelling; a new one goes last.
void TWarcRecord::SetField(const std::string& name, const std::string& value) {
  const std::string wanted = UpperCase(name);
  for (auto& [key, old] : Fields)
    if (UpperCase(key) == wanted) {
      old = value;
      return;
    }
  Fields.emplace_back(name, value);
}

std::string TWarcRecord::Serialize() const {
  std::string text = "WARC/1.1\r\n";
  for (const auto& [key, value] : Fields) text += key + ": " + value + "\r\n";
  // Taken from the block at this moment, so changing Block needs no other update.
  text += "Content-Length: " + std::to_string(Block.size()) + "\r\n\r\n";
  text.reserve(text.size() + Block.size() + 4);
  text += Block;
  text += "\r\n\r\n";
  return text;
}
