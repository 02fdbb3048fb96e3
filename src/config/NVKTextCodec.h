// CP932 texts: where a character begins, and the one place where texts change between
// CP932 and UTF-8.
#pragma once

#include <optional>
#include <string>

// Whether c begins a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC). The byte after it
// belongs to the character, so a second byte 0x5C is never a "\\".
constexpr bool IsCP932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Whether c can end a double-byte CP932 character (0x40-0x7E, 0x80-0xFC).
constexpr bool IsCP932TrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// A byte that is no CP932 character becomes U+FFFD.
std::string CP932ToUTF8(const std::string& text);
// A character that CP932 cannot hold, or a byte that is no UTF-8, becomes "?".
std::string UTF8ToCP932(const std::string& text);
// The text in CP932 when CP932 holds every character of it; nothing when it is no UTF-8 or
// holds a character that CP932 would turn into "?" or into another character.
std::optional<std::string> UTF8ToCP932Exact(const std::string& text);
// Bytes that an editor most likely wrote in UTF-8: well-formed UTF-8 with characters beyond
// ASCII, which a CP932 reading turns into other characters.
bool LooksLikeUTF8(const std::string& bytes);

// One Unicode code point as UTF-8; a surrogate or a value above U+10FFFF gives U+FFFD.
std::string CodePointToUTF8(char32_t codePoint);
// One Unicode code point as CP932, or nothing when CP932 cannot hold it.
std::optional<std::string> CodePointToCP932(char32_t codePoint);
