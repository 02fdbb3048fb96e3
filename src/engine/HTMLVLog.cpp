#include "engine/HTMLVLog.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/ArchiveCompletion.h"
#include "engine/HTMLRewriteWalk.h"
#include "engine/VLogLinks.h"
#include "web/NVKWebUtils.h"
#include "web/PercentEncoding.h"

namespace {

const std::string StyleSheetFilter = "rel=\"stylesheet\"";
// The link elements of a page's icons, which a complete archive fetches like its images.
const char* const IconFilters[] = {"rel=\"icon\"", "rel=\"shortcut icon\"",
                                   "rel=\"apple-touch-icon\""};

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

// A queue entry for every open tag named tagName that holds filter (when not empty) and
// attrName=", at the address that its value gives (none when empty).
void AddElementAssets(const std::string& text, const std::string& tagName,
                      const std::string& filter, const std::string& attrName, TQueueKind kind,
                      const std::function<std::string(const std::string&)>& address,
                      std::vector<TQueueEntry>& list) {
  const std::string key = attrName + "=\"";
  THTMLElement element;
  THTMLElement value;
  for (FindHTMLElement(tagName, false, text, 1, element); element.Length > 0;
       FindHTMLElement(tagName, false, text, element.Position + 1, element)) {
    if (!filter.empty() && element.Text.find(filter) == std::string::npos) continue;
    if (element.Text.find(key) == std::string::npos) continue;
    FindHTMLAttribute(attrName, element.Text, value);
    const std::string url = address(value.Text);
    if (!url.empty()) list.push_back({kind, url});
  }
}

// Every attrName value of the open tags named tagName that hold filter (when not empty),
// replaced by what rewrite gives for it.
std::string RewriteAttributeValues(const std::string& text, const std::string& tagName,
                                   const std::string& filter, const std::string& attrName,
                                   const std::function<std::string(const std::string&)>& rewrite) {
  THTMLRewriteWalk walk(text, tagName);
  THTMLElement element;
  THTMLElement value;
  while (walk.Next(element)) {
    if (!filter.empty() && element.Text.find(filter) == std::string::npos) continue;
    FindHTMLAttribute(attrName, element.Text, value);
    if (value.Length <= 0) continue;
    const std::string written = rewrite(value.Text);
    if (written != value.Text)
      walk.Replace(element.Position + value.Position - 1, value.Length, written);
  }
  return walk.Finish();
}

}  // namespace

THTMLVLog::THTMLVLog(std::string text) : FText(std::move(text)) {}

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

std::vector<TQueueEntry> THTMLVLog::GetAssetList(
    const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved) {
  std::vector<TQueueEntry> list;
  // A page shows the same faces again and again; the disk is asked once for each address.
  std::unordered_map<std::string, bool> saved;
  FImagePos = 1;
  for (std::string src = NextImageSrc(); !src.empty(); src = NextImageSrc()) {
    std::string address = NormalizeURLText(baseURL + src);
    auto [known, added] = saved.try_emplace(address, false);
    if (added) known->second = isSaved(address);
    if (!known->second) list.push_back({TQueueKind::Image, address});
  }
  // The value is appended to the base as it stands.
  const auto appended = [&](const std::string& value) { return NormalizeURLText(baseURL + value); };
  AddElementAssets(FText, "link", StyleSheetFilter, "href", TQueueKind::CSS, appended, list);
  AddElementAssets(FText, "script", "", "src", TQueueKind::JS, appended, list);
  return list;
}

std::vector<TQueueEntry> THTMLVLog::GetCompleteAssetList(
    const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved) const {
  std::vector<TQueueEntry> list;
  const auto resolved = [&](const std::string& href) { return StyleAssetURL(baseURL, href); };
  for (const char* icon : IconFilters)
    AddElementAssets(FText, "link", icon, "href", TQueueKind::Image, resolved, list);
  const std::vector<TQueueEntry> styles = PageStyleAssets(FText, baseURL, isSaved);
  list.insert(list.end(), styles.begin(), styles.end());
  return list;
}

std::string THTMLVLog::Title() const {
  THTMLElement title;
  FindHTMLElement("h2", true, FText, 1, title);
  return title.InnerText;
}

int THTMLVLog::FindLastTurn() const { return ::FindLastTurn(FText); }

int THTMLVLog::FindLastPage() const { return ::FindLastPage(FText); }

void THTMLVLog::RewriteLinks() {
  FText = RewriteVLogLinks(FText);
  FixAssetPathDepths();
}

void THTMLVLog::CompleteLinks(const std::string& pageURL, int lastTurn, int vid,
                              const std::string& baseURL, const std::string& villageURL) {
  FText = CompleteVLogLinks(FText, pageURL, lastTurn, vid);
  FixAssetPathDepths();
  // The assets are saved under their decoded names, which the references must spell.
  FText = RewriteAttributeValues(FText, "img", "", "src", DecodedNameReference);
  FText = RewriteAttributeValues(FText, "link", StyleSheetFilter, "href", DecodedNameReference);
  FText = RewriteAttributeValues(FText, "script", "", "src", DecodedNameReference);
  // An icon is fetched from where it resolves to, so it is named from there.
  const std::string villagePath = SplitURL(villageURL).Path;
  for (const char* icon : IconFilters)
    FText = RewriteAttributeValues(FText, "link", icon, "href", [&](const std::string& href) {
      const std::string url = StyleAssetURL(baseURL, href);
      if (url.empty()) return href;
      const size_t hash = href.find('#');
      return RelativeReference(villagePath, SplitURL(url).Path) +
             (hash == std::string::npos ? "" : href.substr(hash));
    });
  FText = LocalPageStyleReferences(FText, baseURL, villageURL);
}

void THTMLVLog::FixAssetPathDepths() {
  FText = FixAssetPathDepth("img", FText, "src", "");
  FText = FixAssetPathDepth("link", FText, "href", StyleSheetFilter);
  FText = FixAssetPathDepth("script", FText, "src", "");
}
