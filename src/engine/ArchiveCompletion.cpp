#include "engine/ArchiveCompletion.h"

#include <algorithm>

#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "web/PercentEncoding.h"
#include "web/URLReference.h"

namespace {

struct TReplacement {
  int Position;
  int Length;
  std::string Value;
};

// The replacements, which do not overlap, made from the last to the first so that each
// position still holds.
std::string Replaced(std::string text, std::vector<TReplacement> replacements) {
  std::sort(replacements.begin(), replacements.end(),
            [](const TReplacement& a, const TReplacement& b) { return a.Position > b.Position; });
  for (const TReplacement& r : replacements) text.replace(r.Position - 1, r.Length, r.Value);
  return text;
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

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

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

// The text with the references among refs that are to be fetched rewritten to the relative
// path from the saved folder at URL path folderPath to where the asset is saved; with
// relativeToo false only the absolute ones change.
std::string LocalStyleReferences(const std::string& text, const std::vector<TFileReference>& refs,
                                 const std::string& fileURL, const std::string& folderPath,
                                 bool relativeToo) {
  std::vector<TReplacement> replacements;
  for (const TFileReference& ref : refs) {
    const std::string url = StyleAssetURL(fileURL, ref.Value);
    if (url.empty()) continue;
    // A relative one changes too where the decoded local names ask for another spelling.
    if (!relativeToo && !ref.Value.starts_with("/") && !HasURLScheme(ref.Value) &&
        DecodedNameReference(ref.Value) == ref.Value)
      continue;
    const size_t hash = ref.Value.find('#');
    std::string local = RelativeReference(folderPath, PathOf(url));
    if (hash != std::string::npos) local += ref.Value.substr(hash);
    if (local != ref.Value)
      replacements.push_back({ref.Position, ref.Length, WrittenReference(ref, local)});
  }
  return Replaced(text, std::move(replacements));
}

}  // namespace

std::string LocalPageStyleReferences(const std::string& html, const std::string& baseURL,
                                     const std::string& villageURL) {
  return LocalStyleReferences(html, PageStyleReferences(html), baseURL, PathOf(villageURL), true);
}

std::vector<TQueueEntry> PageStyleAssets(const std::string& html, const std::string& baseURL,
                                         const TIsSaved& isSaved) {
  return StyleAssets(PageStyleReferences(html), baseURL, isSaved);
}

void TArchiveCompletion::PageSaved(const std::string& path, const std::string& pageURL,
                                   const std::string& fetched, const std::string& saved) {
  if (FVillageFolder.empty()) FVillageFolder = FolderOf(path);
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

std::vector<TQueueEntry> TArchiveCompletion::StyleSheetSaved(const std::string& path,
                                                             const std::string& url,
                                                             const TIsSaved& isSaved) {
  if (!FSheets.emplace(path, url).second) return {};
  const std::optional<std::string> css = ReadFileBytes(path);
  if (!css) return {};
  const std::vector<TFileReference> refs = StyleSheetReferences(*css);
  // The sheet lies at its URL path, so its relative references lead where they did.
  const std::string local = LocalStyleReferences(*css, refs, url, FolderOf(PathOf(url)), false);
  if (local != *css) WriteWhole(path, local);
  return StyleAssets(refs, url, isSaved);
}

void TArchiveCompletion::AssetMissing(const std::string& url) { FMissing.push_back(url); }

std::vector<std::string> TArchiveCompletion::Finish() {
  for (auto& [path, page] : FPages) {
    const std::optional<std::string> text = ReadFileBytes(path);
    if (!text) continue;
    std::map<std::pair<std::string, std::string>, size_t> used;
    std::vector<TReplacement> replacements;
    for (const TFileReference& ref : PageReferences(*text)) {
      if (!IsDeadReference(FolderOf(path), ref.Value)) continue;
      // A value that occurs more than once was rewritten from each occurrence in turn.
      const auto fetched = page.Fetched.find({ref.Tag, ref.Value});
      size_t& n = used[{ref.Tag, ref.Value}];
      const std::string& meant = fetched != page.Fetched.end() && n < fetched->second.size()
                                     ? fetched->second[n++]
                                     : ref.Value;
      replacements.push_back(
          {ref.Position, ref.Length, WrittenReference(ref, ResolveReference(page.URL, meant))});
    }
    if (!replacements.empty()) WriteWhole(path, Replaced(*text, std::move(replacements)));
  }
  for (const auto& [path, url] : FSheets) {
    const std::optional<std::string> text = ReadFileBytes(path);
    if (!text) continue;
    std::vector<TReplacement> replacements;
    for (const TFileReference& ref : StyleSheetReferences(*text))
      if (IsDeadReference(FolderOf(path), ref.Value))
        replacements.push_back(
            {ref.Position, ref.Length, WrittenReference(ref, ResolveReference(url, ref.Value))});
    if (!replacements.empty()) WriteWhole(path, Replaced(*text, std::move(replacements)));
  }

  std::vector<std::string> lines;
  if (!FVillageFolder.empty()) {
    const TVillageCheck check = CheckVillage(FVillageFolder);
    for (const TDeadReference& dead : check.Dead)
      lines.push_back(DeadReferenceLine(dead, FVillageFolder));
    lines.push_back(CheckSummaryLine(check));
  }
  for (const std::string& url : FMissing) lines.push_back(FormatS(SAssetNotOnServerAtEnd, url));
  return lines;
}
