#include "web/PercentEncoding.h"

#include <string_view>
#include <vector>

#include "config/NVKTextCodec.h"
#include "web/NVKWebUtils.h"
#include "web/URLReference.h"

namespace {

// The byte that the escape at `at` gives, or -1 when no escape stands there.
int EscapedByte(const std::string& text, size_t at) {
  if (text[at] != '%' || at + 2 >= text.size()) return -1;
  const int high = HexDigitValue(text[at + 1]);
  const int low = HexDigitValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void AppendEscape(std::string& text, unsigned char c) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  text += '%';
  text += Hex[c >> 4];
  text += Hex[c & 0xF];
}

bool IsReferenceSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/-._~!$*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string PercentEscapes(const std::string& bytes) {
  std::string escaped;
  for (unsigned char c : bytes) AppendEscape(escaped, c);
  return escaped;
}

std::string DecodePathSegment(const std::string& segment) {
  struct TByte {
    unsigned char Value;
    bool Escaped;
  };
  std::vector<TByte> bytes;
  bytes.reserve(segment.size());
  for (size_t i = 0; i < segment.size();) {
    const int escaped = EscapedByte(segment, i);
    bytes.push_back({static_cast<unsigned char>(escaped < 0 ? segment[i] : escaped), escaped >= 0});
    i += escaped < 0 ? 1 : 3;
  }
  // Read as CP932 characters: a byte that ends one is part of it, and one that stands alone
  // may no longer be the byte that stood there before decoding.
  std::string name;
  name.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i].Value;
    if (IsCP932LeadByte(c) && i + 1 < bytes.size() && IsCP932TrailByte(bytes[i + 1].Value)) {
      name += static_cast<char>(c);
      name += static_cast<char>(bytes[++i].Value);
    } else if (c == '/' || c == '\\' || c == 0 ||
               (bytes[i].Escaped && c >= 0x80 && !(c >= 0xA1 && c <= 0xDF))) {
      // No separator, no end, and no byte that is no character: on disk it would become a
      // U+FFFD that other names share.
      AppendEscape(name, c);
    } else {
      name += static_cast<char>(c);
    }
  }
  return name;
}

std::string DotSegment(const std::string& segment) {
  std::string plain;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '.') {
      plain += '.';
    } else if (segment.compare(i, 3, "%2e") == 0 || segment.compare(i, 3, "%2E") == 0) {
      plain += '.';
      i += 2;
    } else {
      return "";
    }
  }
  return plain == "." || plain == ".." ? plain : "";
}

std::string FileReferencePath(const std::string& localPath) {
  std::string reference;
  for (unsigned char c : CP932ToUTF8(localPath)) {
    if (IsReferenceSafe(c)) {
      reference += static_cast<char>(c);
    } else {
      AppendEscape(reference, c);
    }
  }
  return reference;
}

std::string DecodedNameReference(const std::string& reference) {
  const std::string path = reference.substr(0, reference.find_first_of("?#"));
  if (path.find('%') == std::string::npos || HasURLScheme(reference) || reference.starts_with("//"))
    return reference;
  std::string decoded;
  const std::vector<std::string> segments = SplitPathSegments(path);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) decoded += '/';
    const std::string dot = DotSegment(segments[i]);
    decoded += !dot.empty() ? dot : FileReferencePath(DecodePathSegment(segments[i]));
  }
  return decoded + reference.substr(path.size());
}

namespace {

// The local names of a path's segments, "/" and "\\" both separating, empty ones dropped.
std::vector<std::string> LocalSegments(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& segment : SplitPathSegments(path)) {
    const std::string dot = DotSegment(segment);
    if (!segment.empty()) names.push_back(!dot.empty() ? dot : DecodePathSegment(segment));
  }
  return names;
}

}  // namespace

std::string RelativeReference(const std::string& folderPath, const std::string& filePath) {
  const std::vector<std::string> folder = LocalSegments(folderPath);
  const std::vector<std::string> file = LocalSegments(filePath);
  size_t common = 0;
  while (common < folder.size() && common + 1 < file.size() && folder[common] == file[common])
    ++common;
  std::string relative;
  for (size_t i = common; i < folder.size(); ++i) relative += "../";
  for (size_t i = common; i < file.size(); ++i)
    relative += (i > common ? "/" : "") + FileReferencePath(file[i]);
  return relative.empty() ? "./" : relative;
}

std::optional<std::string> BrowserFileName(const std::string& segment) {
  if (segment.find('%') == std::string::npos) return segment;
  std::string utf8;
  std::string text;  // CP932 text since the last escape
  for (size_t i = 0; i < segment.size();) {
    const int escaped = EscapedByte(segment, i);
    if (escaped < 0) {
      text += segment[i++];
      continue;
    }
    if (escaped == '/' || escaped == 0) return std::nullopt;
    utf8 += CP932ToUTF8(text);
    text.clear();
    utf8 += static_cast<char>(escaped);
    i += 3;
  }
  utf8 += CP932ToUTF8(text);
  const std::string name = UTF8ToCP932(utf8);
  if (CP932ToUTF8(name) != utf8) return std::nullopt;
  return name;
}
