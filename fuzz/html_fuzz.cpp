// The plain-text HTML scans over any page: what they report lies within the text, is the
// text found there, and a walk over a page visits each opening text once, in order.
//
// Input: one control byte (bit 0: with closing tag; bits 1-3: the tag name), then the page.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "web/NVKWebUtils.h"

namespace {

const char* const kTags[] = {"a", "h2", "img", "link", "script", "title", "", "<"};
const char* const kAttrs[] = {"href", "src", "rel", ""};

void CheckCleared(const THTMLElement& e) {
  FUZZ_CHECK(e.Position == 0 && e.Length == 0 && e.Text.empty() && e.InnerText.empty());
}

void CheckAttribute(const std::string& attr, const std::string& text) {
  THTMLElement e;
  e.Text = "stale";
  FindHTMLAttribute(attr, text, e);
  if (e.Position == 0) {
    CheckCleared(e);
    return;
  }
  const std::string key = attr + "=\"";
  FUZZ_CHECK(e.InnerText.empty());
  FUZZ_CHECK(e.Position >= static_cast<int>(key.size()) + 1);
  FUZZ_CHECK(e.Length >= 0);
  // The value, its key before it and its closing quote after it all stand in the text.
  const size_t at = static_cast<size_t>(e.Position) - 1;
  FUZZ_CHECK(at + e.Length < text.size());
  FUZZ_CHECK(text.compare(at - key.size(), key.size(), key) == 0);
  FUZZ_CHECK(text[at + e.Length] == '"');
  FUZZ_CHECK(e.Text == text.substr(at, e.Length));
  FUZZ_CHECK(e.Text.find('"') == std::string::npos);
  // Only the first key counts.
  FUZZ_CHECK(text.find(key) == at - key.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool withClose = data[0] & 1;
  const std::string tag = kTags[(data[0] >> 1) & 7];
  const std::string text = fuzz::AsText(data + 1, size - 1);
  const std::string open = "<" + tag;
  const std::string close = withClose ? "</" + tag : ">";

  // The walk every caller makes: open-tag mode (or closing-tag mode) from position 1, each
  // next search one character after the previous "<".
  THTMLElement e;
  int start = 1;
  int visited = 0;
  for (FindHTMLElement(tag, withClose, text, start, e); e.Length > 0;
       FindHTMLElement(tag, withClose, text, start, e)) {
    FUZZ_CHECK(e.Position >= start);
    FUZZ_CHECK(e.Position <= static_cast<int>(text.size()));
    const size_t at = static_cast<size_t>(e.Position) - 1;
    FUZZ_CHECK(text.compare(at, open.size(), open) == 0);
    // No opening text is skipped between the start and the find.
    FUZZ_CHECK(text.find(open, static_cast<size_t>(start) - 1) == at);
    // The find runs through its closing text and one character more, which may lie past
    // the end of the text; the copy then stops at the end.
    const size_t p2 = text.find(close, at + 1);
    FUZZ_CHECK(p2 != std::string::npos);
    FUZZ_CHECK(static_cast<size_t>(e.Length) == p2 - at + close.size() + 1);
    FUZZ_CHECK(e.Text == text.substr(at, e.Length));
    // The content ends right before the closing text.
    if (!withClose) FUZZ_CHECK(e.InnerText.empty());
    FUZZ_CHECK(text.compare(p2 - e.InnerText.size(), e.InnerText.size(), e.InnerText) == 0);

    // Positions of a value inside the element add up to its position in the page.
    for (const char* attr : kAttrs) {
      CheckAttribute(attr, e.Text);
      THTMLElement value;
      FindHTMLAttribute(attr, e.Text, value);
      if (value.Length > 0)
        FUZZ_CHECK(text.compare(at + value.Position - 1, value.Length, value.Text) == 0);
    }
    start = e.Position + 1;
    FUZZ_CHECK(++visited <= static_cast<int>(text.size()));
  }
  CheckCleared(e);

  // A start before the text or past its end finds nothing.
  for (int bad : {0, -1, static_cast<int>(text.size()) + 1}) {
    FindHTMLElement(tag, withClose, text, bad, e);
    CheckCleared(e);
  }
  for (const char* attr : kAttrs) CheckAttribute(attr, text);
  return 0;
}
