/*
 * Finds the references in a village's saved pages and style sheets and reports those whose local
 * file is missing. TVillageWalk reads the .html files directly in the village folder, collects and
 * checks their references, then follows linked style sheets and their imports. The scanners note a
 * value together with its 1-based position and written length; ReferenceTarget turns the value
 * into a path and IsDeadReference judges it. References with a URL scheme are neither counted nor
 * looked up.
 */
#include "archive/VillageCheck.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "archive/LocalPath.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"
#include "web/HTMLText.h"
#include "web/NVKWebUtils.h"
#include "web/PercentEncoding.h"
#include "web/StyleSheetScan.h"
#include "web/URLReference.h"

namespace {

const std::string StyleSheetFilter = "rel=\"stylesheet\"";

// offset is the 1-based place of the first character of css in the whole text. Both numbers count
// from 1, so one is taken off: CSS starting at 101 with a find at 5 gives 105.
void AddStyleReferences(const std::string& css, int offset, std::vector<TFileReference>& refs) {
  for (const TStyleSheetReference& found : FindStyleSheetReferences(css))
    refs.push_back({"style", found.Import ? "@import" : "url", offset + found.Position - 1,
                    found.Length, found.Value});
}

// The CSS of a style attribute whose value begins at index `from` of the page: read with its
// character references decoded, each reference placed where it is written in the page.
void AddStyleAttributeReferences(const std::string& value, size_t from,
                                 std::vector<TFileReference>& refs) {
  const TDecodedText css = DecodeCharacterReferences(value);
  for (const TStyleSheetReference& found : FindStyleSheetReferences(css.Text)) {
    const size_t begin = css.Origin[found.Position - 1];
    // The length is measured in the text as written, which can be longer than the decoded value.
    // In "url(a&amp;b)" the value "a&b" has Position 5 and Length 3; Origin[4] is 4 and Origin[7]
    // is 11, so the written length is 7. A value that runs to the end of the text needs the Origin
    // entry one past the last character.
    const size_t end = css.Origin[found.Position - 1 + found.Length];
    refs.push_back({"style", found.Import ? "@import" : "url", static_cast<int>(from + begin) + 1,
                    static_cast<int>(end - begin), found.Value, true});
  }
}

void AddAttributeReferences(const std::string& html, const std::string& tag,
                            const std::string& attribute, std::vector<TFileReference>& refs) {
  THTMLElement element;
  THTMLElement value;
  // The search goes on one character after the tag's start, not after its end, so it can also find
  // a tag text inside another tag; PageReferences drops the overlapping values. A Length of 0 ends
  // the loop.
  for (FindHTMLElement(tag, false, html, 1, element); element.Length > 0;
       FindHTMLElement(tag, false, html, element.Position + 1, element)) {
    FindHTMLAttribute(attribute, element.Text, value);
    if (value.Position > 0)
      refs.push_back(
          {tag, attribute, element.Position + value.Position - 1, value.Length, value.Text});
  }
}

void AddStyleElements(const std::string& html, std::vector<TFileReference>& refs) {
  THTMLElement element;
  for (FindHTMLElement("style", true, html, 1, element); element.Length > 0;
       FindHTMLElement("style", true, html, element.Position + 1, element)) {
    if (element.InnerText.empty()) continue;
    // The index just after the tag's ">" counts from 0, so one more is added for the offset: with
    // "<style>" at the start of the page, ">" is at 6, inner is 7 and the offset 8.
    const size_t inner = html.find('>', element.Position - 1) + 1;
    AddStyleReferences(element.InnerText, static_cast<int>(inner) + 1, refs);
  }
}

void AddStyleAttributes(const std::string& html, std::vector<TFileReference>& refs) {
  const std::string key = "style=\"";
  for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const char before = at > 0 ? html[at - 1] : '\0';
    // Requires white space before the name, so that the tail of a longer one such as data-style is
    // not taken for a style attribute.
    if (before != ' ' && before != '\t' && before != '\r' && before != '\n') continue;
    const size_t from = at + key.size();
    const size_t end = html.find('"', from);
    // With no quote left in the page no later key can match either, since the key itself holds
    // one.
    if (end == std::string::npos) break;
    AddStyleAttributeReferences(html.substr(from, end - from), from, refs);
  }
}

// Serves for one Run, which moves the result out of the object. FProgress is a reference, so the
// caller's function must outlive the walk.
class TVillageWalk {
 public:
  explicit TVillageWalk(const std::function<void()>& progress) : FProgress(progress) {}

  TVillageCheck Run(const std::string& villageFolder) {
    for (const std::string& page : Pages(villageFolder)) {
      const std::optional<std::string> html = ReadFileBytes(page);
      // A page that cannot be read is passed over and not counted in Pages.
      if (!html) continue;
      ++FCheck.Pages;
      const std::vector<TFileReference> refs = PageReferences(*html);
      Check(page, refs);
      for (const TFileReference& ref : refs)
        if (ref.Tag == "link" && IsStyleSheetLink(*html, ref)) StyleSheet(page, ref.Value);
    }
    return std::move(FCheck);
  }

 private:
  static std::vector<std::string> Pages(const std::string& villageFolder) {
    std::vector<std::string> pages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CP932ToUTF8(villageFolder), error))
      if (entry.is_regular_file(error) && entry.path().extension() == ".html")
        pages.push_back(villageFolder + UTF8ToCP932(entry.path().filename().string()));
    // Directory order is unspecified; sorting gives the dead references the same order on each
    // run.
    std::sort(pages.begin(), pages.end());
    return pages;
  }

  // The link element's own text, from its "<link" to the value, holds rel="stylesheet".
  static bool IsStyleSheetLink(const std::string& html, const TFileReference& ref) {
    // The text searched runs from the nearest "<link" before the value to the first ">" after it,
    // so rel counts whether it stands before or after href.
    const size_t open = html.rfind("<link", ref.Position - 1);
    const size_t close = html.find('>', ref.Position - 1);
    return open != std::string::npos &&
           html.substr(open, close - open).find(StyleSheetFilter) != std::string::npos;
  }

  // The sheet that a reference of `from` names, checked once, with its imports.
  void StyleSheet(const std::string& from, const std::string& value) {
    // A dead reference needs no second report here, because Check has already listed it for the
    // file that holds it.
    if (HasURLScheme(value) || IsDeadReference(LocalFolderOf(from), value)) return;
    const std::string sheet = ReferenceTarget(LocalFolderOf(from), value).value_or("");
    // insert fails for a sheet seen before. That checks a sheet shared by many pages once and ends
    // the recursion when sheets import each other.
    if (sheet.empty() || !FSheets.insert(sheet).second) return;
    const std::optional<std::string> css = ReadFileBytes(sheet);
    if (!css) return;
    const std::vector<TFileReference> refs = StyleSheetReferences(*css);
    Check(sheet, refs);
    // The sheet itself is passed as the new origin, because its imports are relative to its own
    // folder and not to the page's.
    for (const TFileReference& ref : refs)
      if (ref.Attribute == "@import") StyleSheet(sheet, ref.Value);
  }

  void Check(const std::string& file, const std::vector<TFileReference>& refs) {
    for (const TFileReference& ref : refs) {
      // Reports at the first reference and then after each further 4096, which keeps the calls
      // rare on large villages. An empty function is not called.
      if (FProgress && FLookedAt++ % 4096 == 0) FProgress();
      if (HasURLScheme(ref.Value)) continue;
      ++FCheck.Checked;
      if (IsDeadReference(LocalFolderOf(file), ref.Value)) FCheck.Dead.push_back({file, ref});
    }
  }

  const std::function<void()>& FProgress;
  size_t FLookedAt = 0;  // references, with a scheme or not
  TVillageCheck FCheck;
  std::set<std::string> FSheets;
};

}  // namespace

std::vector<TFileReference> PageReferences(const std::string& html) {
  std::vector<TFileReference> refs;
  AddAttributeReferences(html, "a", "href", refs);
  AddAttributeReferences(html, "img", "src", refs);
  AddAttributeReferences(html, "link", "href", refs);
  AddAttributeReferences(html, "script", "src", refs);
  AddAttributeReferences(html, "form", "action", refs);
  AddStyleElements(html, refs);
  AddStyleAttributes(html, refs);
  // An open text inside another tag's text ("<a title="<a" ...", a "<style>" inside a
  // style element) finds a value inside one found already; the first find counts.
  std::stable_sort(refs.begin(), refs.end(), [](const TFileReference& a, const TFileReference& b) {
    return a.Position < b.Position;
  });
  // A value is kept when it begins at or after the end of the last kept one. An empty value counts
  // as one character long, so a second find at the same place is dropped: with one kept at 20 and
  // Length 0, another at 20 fails 20 >= 21.
  std::vector<TFileReference> kept;
  for (TFileReference& ref : refs)
    if (kept.empty() || ref.Position >= kept.back().Position + std::max(kept.back().Length, 1))
      kept.push_back(std::move(ref));
  return kept;
}

std::vector<TFileReference> StyleSheetReferences(const std::string& css) {
  std::vector<TFileReference> refs;
  AddStyleReferences(css, 1, refs);
  return refs;
}

// Three outcomes: "" for a reference to the page itself such as "#top", nullopt for a name that no
// file can have, otherwise a path from the root. For the folder "/log/s/12/" the value
// "../img/a.png?x" gives "/log/s/img/a.png".
std::optional<std::string> ReferenceTarget(const std::string& folder, const std::string& value) {
  const std::string path = value.substr(0, value.find_first_of("?#"));
  if (path.empty()) return "";
  // The dot segments go before the names are decoded, as the browser applies them to the
  // URL; a name that reaches no file stands as a NUL, which no kept name holds.
  const std::string unreachable(1, '\0');
  std::vector<std::string> segments;
  // A value that begins with a separator leaves the folder out and is resolved from the root.
  if (path[0] != '/' && path[0] != '\\') segments = SplitPathSegments(folder);
  for (const std::string& segment : SplitPathSegments(path)) {
    const std::string dot = DotSegment(segment);
    segments.push_back(!dot.empty() ? dot : BrowserFileName(segment).value_or(unreachable));
  }
  bool climbed = false;
  std::string target;
  for (const std::string& segment : ApplyDotSegments(segments, false, climbed)) {
    // Tested after the dot segments are applied, so an unreachable name that a later ".." takes
    // away does no harm.
    if (segment == unreachable) return std::nullopt;
    target += "/" + segment;
  }
  return target.empty() ? "/" : target;
}

bool IsDeadReference(const std::string& folder, const std::string& value) {
  if (HasURLScheme(value)) return false;
  // An empty value is dead, whereas "#top" is not: it has a value, whose target is "".
  if (value.empty()) return true;
  const std::optional<std::string> target = ReferenceTarget(folder, value);
  return !target || (!target->empty() && !FileExists(*target));
}

std::string WrittenReference(const TFileReference& ref, const std::string& value) {
  if (ref.Tag != "style") return value;
  // The CSS escapes go in first and the character references around them, because
  // AddStyleAttributeReferences undoes them in the opposite order. In a style element character
  // references are not decoded, so there the CSS form is final.
  const std::string css = EscapeStyleSheetValue(value);
  return ref.InStyleAttribute ? EncodeCharacterReferences(css) : css;
}

TVillageCheck CheckVillage(const std::string& villageFolder,
                           const std::function<void()>& progress) {
  return TVillageWalk(progress).Run(villageFolder);
}

std::string DeadReferenceLine(const TDeadReference& dead, const std::string& villageFolder) {
  // Pages lie in the village folder, the style sheets beside it in the server's folder.
  const std::string parent = LocalFolderOf(villageFolder.substr(0, villageFolder.size() - 1));
  std::string file = dead.File;
  if (file.starts_with(villageFolder))
    file.erase(0, villageFolder.size());
  else if (!parent.empty() && parent != "/" && file.starts_with(parent))
    file = "../" + file.substr(parent.size());
  const TFileReference& ref = dead.Reference;
  const std::string reference = ref.Attribute == "url" ? "url(" + ref.Value + ")"
                                : ref.Attribute == "@import"
                                    ? "@import \"" + ref.Value + "\""
                                    : ref.Attribute + "=\"" + ref.Value + "\"";
  return file + ": " + reference;
}

std::string CheckSummaryLine(const TVillageCheck& check) {
  return FormatS(SVillageCheckSummary, std::to_string(check.Checked),
                 std::to_string(check.Dead.size()));
}
