// URL text functions and the plain-text HTML scans. Texts are CP932 byte
// strings; positions are 1-based and 0 means "not found". Every function
// accepts any text, the empty one included, and none of them fails.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A URL split into its six texts.
struct TURLElements {
  std::string Protocol;  // scheme with "://", empty when the text has none
  std::string Host;      // without port
  std::string Port;      // without ":"
  std::string Path;      // without the leading "/"
  std::string Query;     // without "?"
  std::string Fragment;  // without "#"

  void Clear();
};

// Lines of a query, normally name=value, with a hash index by name.
class TNVKHashedStringList {
 public:
  void Add(const std::string& line);
  int Count() const { return static_cast<int>(FStrings.size()); }
  const std::vector<std::string>& Strings() const { return FStrings; }

  // The text after the first "=" of the last line whose name equals `name`
  // without regard to ASCII letter case; empty when no line has that name.
  std::string ParamValue(const std::string& name) const;

 private:
  std::vector<std::string> FStrings;
  std::unordered_map<std::string, std::size_t> FIndex;  // upper-cased name -> last line
};

// One URL text with the URL operations. The operations that compose a URL
// overwrite `Value`; callers rely on their results, not on `Value`.
struct TURLString {
  std::string Value;

  TURLElements Split() const;
  TURLElements SetURL(const std::string& url);
  void Build(const TURLElements& elements);
  std::string Compose(const TURLElements& elements);
  static std::string NormalizePath(const std::string& path);
  std::string Normalize(TURLElements elements);
  std::string NormalizeText(const std::string& url);
  std::string BaseDirectory(TURLElements elements);
  // Separator "&amp;" when AmpEntity is true, "&" otherwise.
  static TNVKHashedStringList SplitQuery(const TURLElements& elements, bool AmpEntity);
};

// The pieces of a CP932 text between its path separators, the "/" and "\\" that are
// characters of their own: a lead byte takes the byte after it along, so the 0x5C that
// ends a double-byte character (ソ, 表) separates nothing; every "/" separates, since no
// character ends in one. n separators give n + 1 pieces.
std::vector<std::string> SplitPathSegments(const std::string& text);
// The segments with "." and empty ones dropped and each ".." taking away the segment
// before it. A ".." with nothing before it sets climbed and stays when keepUnmatched,
// or is dropped otherwise.
std::vector<std::string> ApplyDotSegments(const std::vector<std::string>& segments,
                                          bool keepUnmatched, bool& climbed);

// The value of a hexadecimal digit of either case, or -1 for any other character.
int HexDigitValue(char c);

// Every separator of SplitPathSegments turned into "\\", respectively "/".
// The URL operations for a caller that keeps no URL text of its own.
TURLElements SplitURL(const std::string& url);               // TURLString::SetURL
std::string NormalizeURL(const TURLElements& elements);      // TURLString::Normalize
std::string NormalizeURLText(const std::string& url);        // TURLString::NormalizeText
std::string URLBaseDirectory(const TURLElements& elements);  // TURLString::BaseDirectory

std::string SlashToBackslash(const std::string& text);
std::string BackslashToSlash(const std::string& text);

// What a scan found: an element or an attribute value.
struct THTMLElement {
  std::int32_t Position = 0;  // 1-based, 0 when nothing was found
  std::int32_t Length = 0;
  std::string Text;
  std::string InnerText;  // only for an element searched with its closing tag
};

void ClearHTMLElement(THTMLElement& Element);

// The first "<" + TagName at or after StartPos, up to its closing tag
// (WithCloseTag) or to its ">", and one character more.
void FindHTMLElement(const std::string& TagName, bool WithCloseTag, const std::string& Text,
                     int StartPos, THTMLElement& Element);

// The value of the first AttrName="..." in Text; Position counts within Text.
void FindHTMLAttribute(const std::string& AttrName, const std::string& Text, THTMLElement& Element);
