#include "HTMLVLog.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "ArchiveCompletion.h"
#include "NVKResourceString.h"

namespace {

const std::string JSTag = "[JS], ";
const std::string StyleSheetFilter = "rel=\"stylesheet\"";

// "終了" in code page 932: a page in any other encoding never passes the end check.
const std::string EndMark = "\x8F\x49\x97\xB9";
const std::string TitleOpen = "<title>";
const std::string TitleClose = "</title>";

// Lines go to the file in chunks of about this size, so a page is not copied whole.
constexpr size_t SaveChunk = 64 * 1024;

// Where the line that begins at pos ends: its CR or LF, or the end of the text. Two
// memchr scans instead of find_first_of, which tests every byte against the set.
size_t LineEnd(const std::string& text, size_t pos) {
  const char* begin = text.data() + pos;
  const size_t rest = text.size() - pos;
  const void* lf = std::memchr(begin, '\n', rest);
  const size_t lfAt = lf ? static_cast<const char*>(lf) - begin : rest;
  const void* cr = std::memchr(begin, '\r', lfAt);
  return pos + (cr ? static_cast<const char*>(cr) - begin : lfAt);
}

// A queue line for every open tag named tagName that holds filter (when not empty) and
// attrName="; the value is appended to baseURL as it stands.
void AddElementAssets(const std::string& text, const std::string& tagName,
                      const std::string& filter, const std::string& attrName,
                      const std::string& queueTag, const std::string& baseURL,
                      std::vector<std::string>& list) {
  const std::string key = attrName + "=\"";
  TURLString url;
  THTMLElement element;
  THTMLElement value;
  for (FindHTMLElement(tagName, false, text, 1, element); element.Length > 0;
       FindHTMLElement(tagName, false, text, element.Position + 1, element)) {
    if (!filter.empty() && element.Text.find(filter) == std::string::npos) continue;
    if (element.Text.find(key) == std::string::npos) continue;
    FindHTMLAttribute(attrName, element.Text, value);
    list.push_back(queueTag + url.NormalizeText(baseURL + value.Text));
  }
}

}  // namespace

ENotEndedVLog::ENotEndedVLog() : Exception(SNotEndedVLog) {}

bool THTMLVLog::IsEnded() const {
  const size_t title = FText.find(TitleOpen);
  if (title == std::string::npos) return false;
  if (FText.find(TitleClose, title) == std::string::npos) return false;
  return FText.find(EndMark, title) == title + TitleOpen.size();
}

void THTMLVLog::SaveToFile(const std::string& path) const {
  TAtomicFile file(path);
  std::string chunk;
  chunk.reserve(SaveChunk + 2);
  size_t pos = 0;
  while (pos < FText.size()) {
    const size_t lineEnd = LineEnd(FText, pos);
    chunk.append(FText, pos, lineEnd - pos).append("\r\n");
    pos = lineEnd + 1;
    if (lineEnd + 1 < FText.size() && FText[lineEnd] == '\r' && FText[lineEnd + 1] == '\n') ++pos;
    if (chunk.size() >= SaveChunk) {
      file.Write(chunk);
      chunk.clear();
    }
  }
  file.Write(chunk);
  file.Commit();
}

std::string THTMLVLog::NextImageSrc() {
  if (FImagePos < 1) {
    FImagePos = 0;
    return {};
  }
  const size_t image = FText.find("<img ", FImagePos - 1);
  if (image == std::string::npos) {
    FImagePos = 0;
    return {};
  }
  const size_t src = FText.find("src=\"", image);
  FImagePos = src == std::string::npos ? 0 : static_cast<int>(src + 1);
  if (src == std::string::npos) return {};
  const size_t quote = FText.find('"', src + 5);
  if (quote == std::string::npos) return {};
  FImagePos = static_cast<int>(quote + 2);
  return FText.substr(src + 5, quote - src - 5);
}

std::vector<std::string> THTMLVLog::GetAssetList(
    const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved) {
  std::vector<std::string> list;
  TURLString url;
  // A page shows the same faces again and again; the disk is asked once for each address.
  std::unordered_map<std::string, bool> saved;
  FImagePos = 1;
  for (std::string src = NextImageSrc(); !src.empty(); src = NextImageSrc()) {
    std::string address = url.NormalizeText(baseURL + src);
    auto [known, added] = saved.try_emplace(address, false);
    if (added) known->second = isSaved(address);
    if (!known->second) list.push_back(ImageQueueTag + address);
  }
  AddElementAssets(FText, "link", StyleSheetFilter, "href", CSSQueueTag, baseURL, list);
  AddElementAssets(FText, "script", "", "src", JSTag, baseURL, list);
  return list;
}

std::vector<std::string> THTMLVLog::GetCompleteAssetList(
    const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved) {
  std::vector<std::string> list;
  for (const char* icon : IconLinkFilters)
    AddElementAssets(FText, "link", icon, "href", ImageQueueTag, baseURL, list);
  const std::vector<std::string> more = PageStyleAssetLines(FText, baseURL, isSaved);
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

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
  element.Length = static_cast<std::int32_t>(close - open + 2);
  element.Text = Copy(open, element.Length);
  FNextStart = open + 1;
  return true;
}

void THTMLRewriteWalk::Replace(int position, int length, const std::string& value) {
  const size_t from = std::min(static_cast<size_t>(position - 1), Size());
  Extend(from + length);
  FHead.replace(from, length, value);
}

std::string THTMLRewriteWalk::Finish() {
  Extend(Size());
  FDone = true;
  return std::move(FHead);
}
