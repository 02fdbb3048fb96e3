/*
 * Converts between HTML markup and plain CP932 text. Decoding scans for "&", lets the numeric or
 * the named reader try the reference there, and copies the byte unchanged when neither accepts it.
 * HeadingText strips tags, then uses that decoder and collapses blanks. Scanning byte by byte
 * works because the second byte of a CP932 character is never below 0x40, so it cannot be mistaken
 * for "&", "<", ">", a quote or a blank.
 */
#include "web/HTMLText.h"

#include <optional>
#include <string_view>

#include "config/NVKTextCodec.h"
#include "web/NVKWebUtils.h"

namespace {

struct TNamedReference {
  std::string_view Name;
  char32_t CodePoint;
};

// The names that pages of this kind use; an unknown name stays as written.
constexpr TNamedReference NamedReferences[] = {
    {"amp", U'&'},   {"lt", U'<'},     {"gt", U'>'},     {"quot", U'"'},   {"apos", U'\''},
    {"nbsp", U' '},  {"copy", U'©'},   {"reg", U'®'},    {"trade", U'™'},  {"hellip", U'…'},
    {"mdash", U'—'}, {"ndash", U'–'},  {"lsquo", U'‘'},  {"rsquo", U'’'},  {"ldquo", U'“'},
    {"rdquo", U'”'}, {"laquo", U'«'},  {"raquo", U'»'},  {"middot", U'·'}, {"bull", U'•'},
    {"times", U'×'}, {"divide", U'÷'}, {"yen", U'¥'},    {"deg", U'°'},    {"plusmn", U'±'},
    {"sect", U'§'},  {"para", U'¶'},   {"larr", U'←'},   {"rarr", U'→'},   {"uarr", U'↑'},
    {"darr", U'↓'},  {"hearts", U'♥'}, {"spades", U'♠'}, {"clubs", U'♣'},  {"diams", U'♦'},
    {"star", U'☆'},  {"cent", U'¢'},   {"pound", U'£'},  {"euro", U'€'},
};

bool IsASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsASCIIAlnum(char c) { return IsASCIILetter(c) || (c >= '0' && c <= '9'); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct TReference {
  size_t Length = 0;  // of the reference as written; 0 when none stands at the "&"
  std::string Decoded;
};

// The numeric reference whose "&#" stands at `at`.
TReference NumericReference(const std::string& text, size_t at) {
  size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  char32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    // Once the value is beyond Unicode it stops growing but the digits are still consumed. The
    // largest possible result, 0x10FFFF * 16 + 15, fits in 32 bits, so a long run of digits cannot
    // wrap round to a valid character.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
  }
  // "&#;" and "&#x" have no digits and stay as written.
  if (i == digits) return {};
  // The ";" is optional here, unlike for names: "&#65 " gives "A" with length 4, "&#65;" the same
  // with length 5.
  if (i < text.size() && text[i] == ';') ++i;
  // A NUL, a surrogate or a value beyond Unicode reads as U+FFFD, which CP932 lacks.
  const std::optional<std::string> decoded = value == 0 ? std::nullopt : CodePointToCP932(value);
  if (!decoded) return {};
  return {i - at, *decoded};
}

TReference NamedReference(const std::string& text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && IsASCIIAlnum(text[end])) ++end;
  // Without the ";" a name is not decoded, so a "&copy=1" inside a URL's query survives.
  if (end == at + 1 || end >= text.size() || text[end] != ';') return {};
  const std::string_view name(text.data() + at + 1, end - at - 1);
  for (const TNamedReference& known : NamedReferences) {
    // The comparison is exact, case included: "&AMP;" is unknown and stays.
    if (known.Name != name) continue;
    const std::optional<std::string> decoded = CodePointToCP932(known.CodePoint);
    if (!decoded) return {};
    return {end + 1 - at, *decoded};
  }
  return {};
}

}  // namespace

// Origin gives for each byte of Text the offset in the source where it came from, so a position in
// the decoded text can be traced back. "a&amp;b" gives "a&b" with the offsets 0, 1, 6 and 7.
TDecodedText DecodeCharacterReferences(const std::string& text) {
  TDecodedText result;
  result.Text.reserve(text.size());
  result.Origin.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    TReference ref;
    if (text[i] == '&')
      ref = i + 1 < text.size() && text[i + 1] == '#' ? NumericReference(text, i)
                                                      : NamedReference(text, i);
    if (ref.Length == 0) {
      result.Text += text[i];
      result.Origin.push_back(i);
      ++i;
      continue;
    }
    result.Text += ref.Decoded;
    // Every byte of a decoded character points at the "&", so a two-byte character adds two equal
    // entries.
    result.Origin.insert(result.Origin.end(), ref.Decoded.size(), i);
    // Skips the whole reference, so decoded text is not read again: "&amp;lt;" becomes "&lt;", not
    // "<".
    i += ref.Length;
  }
  // One entry more than Text has bytes, so that the end position of a range can be looked up as
  // well.
  result.Origin.push_back(text.size());
  return result;
}

// Both kinds of quote are encoded, so the result fits into an attribute value in either. Text that
// is already encoded is encoded once more: "&amp;" becomes "&amp;amp;".
std::string EncodeCharacterReferences(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HeadingText(const std::string& markup) {
  // A "<" opens a tag only before a letter, "/", "!" or "?"; any other stands for itself.
  std::string text;
  for (size_t i = 0; i < markup.size(); ++i) {
    const char next = i + 1 < markup.size() ? markup[i + 1] : '\0';
    const bool tag =
        markup[i] == '<' && (IsASCIILetter(next) || next == '/' || next == '!' || next == '?');
    if (!tag) {
      text += markup[i];
      continue;
    }
    const size_t close = markup.find('>', i);
    // A tag that is never closed swallows the rest of the markup.
    if (close == std::string::npos) break;
    i = close;
  }
  std::string collapsed;
  // References are decoded only after the tags are gone, so "&lt;b&gt;" comes out as the visible
  // text "<b>" and is not removed as a tag.
  for (char c : DecodeCharacterReferences(text).Text) {
    if (!IsBlank(c))
      collapsed += c;
    else if (!collapsed.empty() && collapsed.back() != ' ')
      collapsed += ' ';
  }
  // The loop drops leading blanks and leaves at most one at the end: "  A <b>B</b> " arrives here
  // as "A B ".
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}
