// The text of HTML: character references read and written, and what a heading shows.
// Texts are CP932 byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TDecodedText {
  std::string Text;
  // For each byte of Text, the index in the source of the character or reference that gave
  // it, and one more entry, the size of the source: a span of Text maps back to the source.
  std::vector<size_t> Origin;
};

// The text with its character references decoded as a browser reads them: the named ones
// that pages use commonly ("&amp;", "&quot;", "&nbsp;", which becomes a blank, ...), each
// with its ";", and decimal and hexadecimal ones ("&#38;", "&#x26;", the ";" optional). A
// reference to a character that CP932 cannot hold, or to none, stays as written.
TDecodedText DecodeCharacterReferences(const std::string& text);
// "&", "<", ">" and both quotes written as references, so that the text stands in an
// attribute value or between tags as it is.
std::string EncodeCharacterReferences(const std::string& text);

// What a heading's markup shows: its tags dropped, its character references decoded, and
// every run of blanks one space, none at either end.
std::string HeadingText(const std::string& markup);
