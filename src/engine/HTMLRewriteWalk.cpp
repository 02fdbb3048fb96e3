/*
 * Keeps the page as a changed head and an untouched rest of the source, so a replacement never
 * moves the rest. Next searches across both pieces, Replace pulls source text into the head as far
 * as it needs, and Finish takes over the remainder and hands out the result.
 */
#include "engine/HTMLRewriteWalk.h"

#include <algorithm>

THTMLRewriteWalk::THTMLRewriteWalk(const std::string& text, const std::string& tagName)
    : FSource(text), FOpenText("<" + tagName) {
  // Room for the values to grow a little without the text being moved again.
  FHead.reserve(text.size() + text.size() / 8 + 64);
}

size_t THTMLRewriteWalk::Size() const { return FHead.size() + FSource.size() - FSourcePos; }

size_t THTMLRewriteWalk::Find(const std::string& pattern, size_t from) const {
  const size_t headSize = FHead.size();
  if (from < headSize) {
    size_t found = FHead.find(pattern, from);
    if (found != std::string::npos) return found;
    // A match may begin in the changed part and end in the unchanged rest.
    if (pattern.size() > 1) {
      // For a four-character pattern the seam is up to three characters from each side, so a match
      // in it must cross the boundary.
      const size_t seamStart = std::max(from, headSize - std::min(headSize, pattern.size() - 1));
      const std::string seam =
          FHead.substr(seamStart) + FSource.substr(FSourcePos, pattern.size() - 1);
      found = seam.find(pattern);
      if (found != std::string::npos) return seamStart + found;
    }
    from = headSize;
  }
  const size_t found = FSource.find(pattern, FSourcePos + (from - headSize));
  return found == std::string::npos ? found : headSize + (found - FSourcePos);
}

std::string THTMLRewriteWalk::Copy(size_t from, size_t count) const {
  std::string text;
  if (from >= Size()) return text;
  if (from < FHead.size()) text.append(FHead, from, count);
  if (text.size() < count)
    text.append(FSource, FSourcePos + (from + text.size() - FHead.size()), count - text.size());
  return text;
}

void THTMLRewriteWalk::Extend(size_t end) {
  if (end <= FHead.size()) return;
  const size_t count = std::min(end - FHead.size(), FSource.size() - FSourcePos);
  FHead.append(FSource, FSourcePos, count);
  FSourcePos += count;
}

bool THTMLRewriteWalk::Next(THTMLElement& element) {
  ClearHTMLElement(element);
  if (FDone) return false;
  const size_t open = Find(FOpenText, FNextStart);
  const size_t close = open == std::string::npos ? open : Find(">", open + 1);
  if (close == std::string::npos) {
    FDone = true;
    return false;
  }
  element.Position = static_cast<std::int32_t>(open + 1);
  // A "<" at 10 and ">" at 20 give Position 11 and Length 12: the tag's 11 characters and one
  // after it, which Copy drops at the end of the text.
  element.Length = static_cast<std::int32_t>(close - open + 2);
  element.Text = Copy(open, element.Length);
  FNextStart = open + 1;
  return true;
}

void THTMLRewriteWalk::Replace(int position, int length, const std::string& value) {
  const size_t from = std::min(static_cast<size_t>(position - 1), Size());
  // The replaced range must lie wholly in the head before it can be spliced.
  Extend(from + length);
  FHead.replace(from, length, value);
}

std::string THTMLRewriteWalk::Finish() {
  Extend(Size());
  FDone = true;
  // The head is moved out, so the walk cannot be used afterwards.
  return std::move(FHead);
}
