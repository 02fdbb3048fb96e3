// An INI file with the profile semantics the settings file needs: names of
// sections and keys without regard to letter case, blanks around keys and
// values ignored, quotes removed on reading, every other line kept as it is.
// All texts are CP932 bytes.
#pragma once

#include <string>
#include <vector>

class TNVKIniProfile {
 public:
  static constexpr size_t MaxValueLength = 2047;      // bytes of a value read
  static constexpr size_t SectionBufferSize = 16384;  // bytes of the section list

  // Reads the file now; a missing file reads as an empty one.
  explicit TNVKIniProfile(const std::string& fileName);

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Whether the section holds the key, whatever its value.
  bool HasKey(const std::string& section, const std::string& key) const;
  // Section names in file order, as many as fit the section buffer.
  std::vector<std::string> ReadSections() const;

  // Each write replaces the file on disk at once (through a symbolic link, the
  // file it leads to); false when that fails or the user may not write the
  // file, and then neither the file nor this object has changed.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool HasSection(const std::string& section) const { return FindSection(section) < FLines.size(); }
  // The first section of that name gets the new name; its lines stay as they are.
  bool RenameSection(const std::string& section, const std::string& name);
  // Removes the first section of that name, with every line up to the next section.
  bool EraseSection(const std::string& section);
  // The first sections of these names take the places that they hold together, in this
  // order; every other line stays where it is. No write when they stand so already.
  bool ArrangeSections(const std::vector<std::string>& order);

 private:
  struct TLine {
    std::string Text;
    std::string End;  // the line end as found: "\r\n", "\r", "\n" or empty
  };

  // Index of the first section of that name, or FLines.size().
  size_t FindSection(const std::string& section) const;
  // Index of the line after the section's last line.
  size_t SectionEnd(size_t header) const;
  // Index of the key's line in the section, or `end`.
  size_t FindKey(size_t header, size_t end, const std::string& key) const;
  bool ReadRaw(const std::string& section, const std::string& key, std::string& value) const;
  std::string NewLineEnd() const;
  bool Replace(std::vector<TLine> lines);

  std::string FFileName;
  std::vector<TLine> FLines;
  // A file that is there but cannot be read is never replaced by writes.
  bool FUnreadable = false;
};
