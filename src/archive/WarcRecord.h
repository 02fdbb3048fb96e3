// One WARC/1.1 record: its named fields in order and its block.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TWarcRecord {
  std::vector<std::pair<std::string, std::string>> Fields;  // without Content-Length
  std::string Block;

  // The value of the first field of that name (letter case ignored), empty when none.
  std::string Field(const std::string& name) const;
  // Replaces the value of that field, or adds the field.
  void SetField(const std::string& name, const std::string& value);
  // The record as it stands in a file: version line, fields, Content-Length, the block and
  // the two line ends that close it.
  std::string Serialize() const;
};
