#include "web/StyleSheetScan.h"

#include <cstring>

#include "config/NVKTextCodec.h"
#include "web/NVKWebUtils.h"
#include "web/PercentEncoding.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// ASCII letters compared without case: "URL(" and "@IMPORT" are the same words.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
  const size_t n = std::strlen(word);
  if (text.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

size_t SkipBlanks(const std::string& text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The bytes of the character at `at`: two for a CP932 lead byte with a byte after it.
size_t CharLength(const std::string& text, size_t at) {
  return IsCP932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// The escape whose "\\" stands at `at`: the index after it, and what it means appended to
// out when given.
size_t Unescape(const std::string& text, size_t at, std::string* out) {
  size_t i = at + 1;
  if (i == text.size()) return i;  // a "\\" at the end stands for nothing
  if (IsLineBreak(text[i])) {
    // A line break escaped in a string continues the string.
    return i + (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
  }
  if (HexDigitValue(text[i]) < 0) {
    const size_t n = CharLength(text, i);
    if (out) out->append(text, i, n);
    return i + n;
  }
  char32_t codePoint = 0;
  const size_t digits = i;
  for (; i < text.size() && i - digits < 6 && HexDigitValue(text[i]) >= 0; ++i)
    codePoint = codePoint * 16 + HexDigitValue(text[i]);
  if (i < text.size() && IsBlank(text[i]))
    i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (!out) return i;
  if (codePoint == 0) codePoint = 0xFFFD;
  if (const std::optional<std::string> cp932 = CodePointToCP932(codePoint))
    *out += *cp932;
  else
    *out += PercentEscapes(CodePointToUTF8(codePoint));
  return i;
}

// The end of the string whose opening quote stands at `at`: the index of its closing
// quote, or npos. A backslash takes the next character along.
size_t StringEnd(const std::string& text, size_t at) {
  const char quote = text[at];
  for (size_t i = at + 1; i < text.size();) {
    if (text[i] == '\\') {
      i = Unescape(text, i, nullptr);
      continue;
    }
    if (text[i] == quote) return i;
    if (text[i] == '\n') return std::string::npos;
    i += CharLength(text, i);
  }
  return std::string::npos;
}

std::string Unescaped(const std::string& value) {
  if (value.find('\\') == std::string::npos) return value;
  std::string out;
  for (size_t i = 0; i < value.size();) {
    if (value[i] == '\\') {
      i = Unescape(value, i, &out);
    } else {
      const size_t n = CharLength(value, i);
      out.append(value, i, n);
      i += n;
    }
  }
  return out;
}

class TScan {
 public:
  explicit TScan(const std::string& css) : FText(css) {}

  std::vector<TStyleSheetReference> Run() {
    size_t i = 0;
    while (i < FText.size()) {
      const char c = FText[i];
      if (c == '/' && i + 1 < FText.size() && FText[i + 1] == '*') {
        const size_t end = FText.find("*/", i + 2);
        i = end == std::string::npos ? FText.size() : end + 2;
      } else if (c == '"' || c == '\'') {
        const size_t end = StringEnd(FText, i);
        i = end == std::string::npos ? FText.size() : end + 1;
      } else if (c == '@' && StartsWithNoCase(FText, i, "@import") &&
                 (i + 7 == FText.size() || !IsNameChar(FText[i + 7]))) {
        i = Import(i + 7);
      } else if ((c == 'u' || c == 'U') && (i == 0 || !IsNameChar(FText[i - 1])) &&
                 StartsWithNoCase(FText, i, "url(")) {
        i = URL(i + 4, false);
      } else {
        ++i;
      }
    }
    return std::move(FFound);
  }

 private:
  size_t Import(size_t at) {
    at = SkipBlanks(FText, at);
    if (at < FText.size() && (FText[at] == '"' || FText[at] == '\'')) {
      const size_t end = StringEnd(FText, at);
      if (end == std::string::npos) return FText.size();
      Add(at + 1, end, true);
      return end + 1;
    }
    if (StartsWithNoCase(FText, at, "url(")) return URL(at + 4, true);
    return at;
  }

  // The value of a url( whose "(" ends just before `at`.
  size_t URL(size_t at, bool import) {
    at = SkipBlanks(FText, at);
    if (at < FText.size() && (FText[at] == '"' || FText[at] == '\'')) {
      const size_t end = StringEnd(FText, at);
      if (end == std::string::npos) return FText.size();
      const size_t close = SkipBlanks(FText, end + 1);
      if (close < FText.size() && FText[close] == ')') Add(at + 1, end, import);
      return end + 1;
    }
    size_t close = at;
    while (close < FText.size() && FText[close] != ')')
      close =
          FText[close] == '\\' ? Unescape(FText, close, nullptr) : close + CharLength(FText, close);
    if (close >= FText.size()) return FText.size();
    size_t end = close;
    while (end > at && IsBlank(FText[end - 1])) --end;
    Add(at, end, import);
    return close + 1;
  }

  void Add(size_t from, size_t to, bool import) {
    TStyleSheetReference ref;
    ref.Position = static_cast<int>(from + 1);
    ref.Length = static_cast<int>(to - from);
    ref.Value = Unescaped(FText.substr(from, to - from));
    ref.Import = import;
    FFound.push_back(std::move(ref));
  }

  const std::string& FText;
  std::vector<TStyleSheetReference> FFound;
};

}  // namespace

std::vector<TStyleSheetReference> FindStyleSheetReferences(const std::string& css) {
  return TScan(css).Run();
}

std::string EscapeStyleSheetValue(const std::string& value) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const size_t n = CharLength(value, i);
    if (c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c <= ' ' || c == 0x7F) {
      out += '\\';
      if (c >= 0x10) out += Hex[c >> 4];
      out += Hex[c & 0xF];
      out += ' ';
    } else {
      out.append(value, i, n);
    }
    i += n;
  }
  return out;
}
