#include "engine/ArchiveCompletion.h"

#include <algorithm>
#include <unordered_map>

#include "archive/LocalPath.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/EngineContract.h"
#include "web/PercentEncoding.h"
#include "web/URLReference.h"

namespace {

struct TReplacement {
  int Position;
  int Length;
  std::string Value;
};

// How many references a pass works through between two questions of the stop hook.
constexpr size_t StopCheckEvery = 4096;

// The replacements, which do not overlap, spliced into a new text in one pass; checkStop,
// when given, is called as the pass goes.
std::string Replaced(const std::string& text, std::vector<TReplacement> replacements,
                     const std::function<void()>& checkStop = {}) {
  std::sort(replacements.begin(), replacements.end(),
            [](const TReplacement& a, const TReplacement& b) { return a.Position < b.Position; });
  std::string result;
  result.reserve(text.size());
  size_t copied = 0;
  for (size_t i = 0; i < replacements.size(); ++i) {
    if (checkStop && i % StopCheckEvery == 0) checkStop();
    const TReplacement& r = replacements[i];
    result.append(text, copied, r.Position - 1 - copied);
    result += r.Value;
    copied = r.Position - 1 + r.Length;
  }
  result.append(text, copied);
  return result;
}

// "http://h:8" of "http://h:8/a?b"; empty without "://".
std::string OriginOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// The path of an absolute URL without its leading "/", query and fragment.
std::string PathOf(const std::string& url) {
  const std::string rest = url.substr(OriginOf(url).size());
  const std::string path = rest.substr(0, rest.find_first_of("?#"));
  return path.starts_with("/") ? path.substr(1) : path;
}

// The url() and @import references of a page's style elements and attributes.
std::vector<TFileReference> PageStyleReferences(const std::string& html) {
  std::vector<TFileReference> refs = PageReferences(html);
  std::erase_if(refs, [](const TFileReference& ref) { return ref.Tag != "style"; });
  return refs;
}

void WriteWhole(const std::string& path, const std::string& text) {
  TAtomicFile file(path);
  file.Write(text);
  file.Commit();
}

}  // namespace

std::string StyleAssetURL(const std::string& fileURL, const std::string& value) {
  if (value.empty() || value[0] == '#') return "";
  const std::string url = ResolveReference(fileURL, value);
  if (OriginOf(url).empty() || OriginOf(url) != OriginOf(fileURL)) return "";
  return url.substr(0, url.find('#'));
}

std::vector<TQueueEntry> StyleAssets(const std::vector<TFileReference>& refs,
                                     const std::string& fileURL, const TIsSaved& isSaved) {
  std::vector<TQueueEntry> entries;
  std::set<std::string> listed;
  for (const TFileReference& ref : refs) {
    const std::string url = StyleAssetURL(fileURL, ref.Value);
    if (url.empty() || !listed.insert(url).second) continue;
    // An imported sheet is listed even when saved: the step reads it for its own references.
    const bool import = ref.Attribute == "@import";
    if (!import && isSaved(url)) continue;
    entries.push_back({import ? TQueueKind::CSS : TQueueKind::Image, url});
  }
  return entries;
}

namespace {

// The value of a reference of a file at fileURL rewritten, when it is to be fetched, to the
// relative path from the saved folder at URL path folderPath to where the asset is saved;
// with relativeToo false only an absolute one changes. Otherwise the value as it stands.
std::string LocalStyleValue(const std::string& value, const std::string& fileURL,
                            const std::string& folderPath, bool relativeToo) {
  const std::string url = StyleAssetURL(fileURL, value);
  if (url.empty()) return value;
  // A relative one changes too where the decoded local names ask for another spelling.
  if (!relativeToo && !value.starts_with("/") && !HasURLScheme(value) &&
      DecodedNameReference(value) == value)
    return value;
  const size_t hash = value.find('#');
  std::string local = RelativeReference(folderPath, PathOf(url));
  if (hash != std::string::npos) local += value.substr(hash);
  return local;
}

}  // namespace

std::string LocalPageStyleReferences(const std::string& html, const std::string& baseURL,
                                     const std::string& villageURL) {
  std::vector<TReplacement> replacements;
  for (const TFileReference& ref : PageStyleReferences(html)) {
    const std::string local = LocalStyleValue(ref.Value, baseURL, PathOf(villageURL), true);
    if (local != ref.Value)
      replacements.push_back({ref.Position, ref.Length, WrittenReference(ref, local)});
  }
  return Replaced(html, std::move(replacements));
}

std::vector<TQueueEntry> PageStyleAssets(const std::string& html, const std::string& baseURL,
                                         const TIsSaved& isSaved) {
  return StyleAssets(PageStyleReferences(html), baseURL, isSaved);
}

void TArchiveCompletion::Reset() {
  FVillageFolder.clear();
  FPages.clear();
  FSheetsSeen.clear();
  FHeld.clear();
  FMissing.clear();
  FMissingURLs.clear();
}

void TArchiveCompletion::SetHeldFolder(const std::string& serverFolder,
                                       const std::string& heldFolder) {
  FServerFolder = serverFolder;
  FHeldFolder = heldFolder;
}

std::string TArchiveCompletion::HeldPath(const std::string& path) const {
  return FHeldFolder + path.substr(FServerFolder.size());
}

void TArchiveCompletion::PageSaved(const std::string& path, const std::string& pageURL,
                                   const std::string& fetched, const std::string& saved) {
  if (FVillageFolder.empty()) FVillageFolder = LocalFolderOf(path);
  TPage page;
  page.URL = pageURL;
  const std::vector<TFileReference> before = PageReferences(fetched);
  const std::vector<TFileReference> after = PageReferences(saved);
  // The rewriting changes values only, so both texts hold the same references in order.
  if (before.size() == after.size()) {
    for (size_t i = 0; i < after.size(); ++i)
      if (before[i].Value != after[i].Value && before[i].Tag == after[i].Tag)
        page.Fetched[{after[i].Tag, after[i].Value}].push_back(before[i].Value);
  }
  FPages[path] = std::move(page);
}

void TArchiveCompletion::PageRestored(const std::string& path, const std::string& pageURL,
                                      const std::vector<TJournalReference>& references) {
  if (FVillageFolder.empty()) FVillageFolder = LocalFolderOf(path);
  TPage page;
  page.URL = pageURL;
  for (const TJournalReference& ref : references)
    page.Fetched[{ref.Tag, ref.Saved}].push_back(ref.Fetched);
  FPages[path] = std::move(page);
}

std::vector<TJournalReference> TArchiveCompletion::JournalReferences(
    const std::string& path) const {
  std::vector<TJournalReference> references;
  const auto page = FPages.find(path);
  if (page == FPages.end()) return references;
  for (const auto& [key, values] : page->second.Fetched)
    for (const std::string& value : values) references.push_back({key.first, key.second, value});
  return references;
}

std::vector<TQueueEntry> TArchiveCompletion::SheetAssets(const std::string& path,
                                                         const std::string& readFrom,
                                                         const std::string& url,
                                                         const TIsSaved& isSaved) {
  if (!FSheetsSeen.insert(path).second) return {};
  const std::optional<std::string> css = ReadFileBytes(readFrom);
  if (!css) return {};
  return StyleAssets(StyleSheetReferences(*css), url, isSaved);
}

std::vector<TQueueEntry> TArchiveCompletion::StyleSheetHeld(const std::string& path,
                                                            const std::string& url,
                                                            const TIsSaved& isSaved) {
  FHeld.emplace(path, url);
  return SheetAssets(path, HeldPath(path), url, isSaved);
}

std::vector<TQueueEntry> TArchiveCompletion::StyleSheetFound(const std::string& path,
                                                             const std::string& url,
                                                             const TIsSaved& isSaved) {
  return SheetAssets(path, path, url, isSaved);
}

void TArchiveCompletion::AssetMissing(const std::string& url) {
  if (FMissingURLs.insert(url).second) FMissing.push_back(url);
}

bool TArchiveCompletion::IsDead(const std::string& folder, const std::string& value) const {
  return IsDeadReference(folder, value) && !IsHeld(ReferenceTarget(folder, value).value_or(""));
}

void TArchiveCompletion::WriteFinalStyleSheet(const std::string& path, const std::string& url,
                                              const std::function<void()>& checkStop) {
  const std::optional<std::string> css = ReadFileBytes(HeldPath(path));
  if (!css) return;
  const std::vector<TFileReference> refs = StyleSheetReferences(*css);
  // The sheet lies at its URL path, so its relative references lead where they did.
  const std::string folderPath = LocalFolderOf(PathOf(url));
  // A sheet names the same few files again and again: each is looked for once.
  std::unordered_map<std::string, bool> dead;
  std::vector<TReplacement> replacements;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i % StopCheckEvery == 0) checkStop();
    const TFileReference& ref = refs[i];
    std::string value = LocalStyleValue(ref.Value, url, folderPath, false);
    const auto known = dead.try_emplace(value, false);
    if (known.second) known.first->second = IsDead(LocalFolderOf(path), value);
    if (known.first->second) value = ResolveReference(url, ref.Value);
    if (value != ref.Value)
      replacements.push_back({ref.Position, ref.Length, WrittenReference(ref, value)});
  }
  WriteWhole(path, Replaced(*css, std::move(replacements), checkStop));
}

bool TArchiveCompletion::WriteFinalPage(const std::string& path, const TPage& page,
                                        const std::function<void()>& checkStop) {
  const std::optional<std::string> text = ReadFileBytes(path);
  if (!text) return false;
  std::map<std::pair<std::string, std::string>, size_t> used;
  std::vector<TReplacement> replacements;
  const std::vector<TFileReference> refs = PageReferences(*text);
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i % StopCheckEvery == 0) checkStop();
    const TFileReference& ref = refs[i];
    if (!IsDead(LocalFolderOf(path), ref.Value)) continue;
    // A value that occurs more than once was rewritten from each occurrence in turn.
    const auto fetched = page.Fetched.find({ref.Tag, ref.Value});
    size_t& n = used[{ref.Tag, ref.Value}];
    const std::string& meant = fetched != page.Fetched.end() && n < fetched->second.size()
                                   ? fetched->second[n++]
                                   : ref.Value;
    replacements.push_back(
        {ref.Position, ref.Length, WrittenReference(ref, ResolveReference(page.URL, meant))});
  }
  if (replacements.empty()) return false;
  WriteWhole(path, Replaced(*text, std::move(replacements), checkStop));
  return true;
}

std::vector<std::string> TArchiveCompletion::Finish(
    const std::function<bool()>& stopAsked,
    const std::function<void(const std::string& path)>& written) {
  const auto checkStop = [&] {
    if (stopAsked && stopAsked()) throw EDownloadAborted();
  };
  // The sheets first, so that the pages' references to them lead to saved files.
  for (const auto& [path, url] : FHeld) {
    checkStop();
    WriteFinalStyleSheet(path, url, checkStop);
  }
  for (const auto& [path, page] : FPages) {
    checkStop();
    if (WriteFinalPage(path, page, checkStop) && written) written(path);
  }

  std::vector<std::string> lines;
  if (!FVillageFolder.empty()) {
    checkStop();
    const TVillageCheck check = CheckVillage(FVillageFolder, checkStop);
    for (const TDeadReference& dead : check.Dead)
      lines.push_back(DeadReferenceLine(dead, FVillageFolder));
    lines.push_back(CheckSummaryLine(check));
  }
  for (const std::string& url : FMissing) lines.push_back(FormatS(SAssetNotOnServerAtEnd, url));
  checkStop();
  return lines;
}
