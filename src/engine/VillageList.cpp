/*
 * Scans one page of a server's village list for a elements and sorts each link by its URL.
 * ReadVillageList takes the links from Links, resolves them against the page's own URL and keeps
 * those that lead to the list's CGI. A link with a vid parameter becomes a village, one that
 * carries the list's own query a further page, and the rest are dropped. Nothing is kept between
 * calls.
 */
#include "engine/VillageList.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "config/NVKSysUtils.h"
#include "web/NVKWebUtils.h"
#include "web/URLReference.h"

namespace {

constexpr size_t npos = std::string::npos;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The first place at or after `from` where `lowerPattern` stands, ASCII letter case aside.
size_t FindNoCase(const std::string& text, const std::string& lowerPattern, size_t from) {
  const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                              lowerPattern.begin(), lowerPattern.end(),
                              [](char a, char b) { return Lower(a) == b; });
  return at == text.end() ? npos : static_cast<size_t>(at - text.begin());
}

struct TLink {
  std::string Href;
  std::string Text;
};

// The value of the href attribute of an open tag's text, quoted or not; empty when none.
std::string HrefOf(const std::string& tag) {
  for (size_t at = FindNoCase(tag, "href", 0); at != npos; at = FindNoCase(tag, "href", at + 4)) {
    // Skips a name that merely ends in href, such as data-href.
    if (at > 0 && !IsBlank(tag[at - 1])) continue;
    size_t p = at + 4;
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    // A longer name such as hreflang has no "=" here, so the search goes on.
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    if (p >= tag.size()) return "";
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t end = tag.find(tag[p], p + 1);
      return tag.substr(p + 1, end == npos ? npos : end - p - 1);
    }
    size_t end = p;
    while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>') ++end;
    return tag.substr(p, end - p);
  }
  return "";
}

// The link's text without its tags, each run of blanks one space, none at the ends.
std::string PlainText(const std::string& inner) {
  std::string text;
  bool inTag = false, blank = false;
  for (char c : inner) {
    if (inTag) {
      inTag = c != '>';
    } else if (c == '<') {
      inTag = true;
    } else if (IsBlank(c)) {
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing ones vanish: "  A  B " gives "A B".
      blank = !text.empty();
    } else {
      if (blank) text += ' ';
      blank = false;
      text += c;
    }
  }
  return text;
}

// Every a element of the page with an href, in document order.
std::vector<TLink> Links(const std::string& text) {
  std::vector<TLink> links;
  for (size_t at = text.find('<'); at != npos; at = text.find('<', at + 1)) {
    if (at + 2 >= text.size() || Lower(text[at + 1]) != 'a' || !IsBlank(text[at + 2])) continue;
    const size_t tagEnd = text.find('>', at);
    if (tagEnd == npos) break;
    TLink link{HrefOf(text.substr(at, tagEnd - at)), ""};
    const size_t close = FindNoCase(text, "</a", tagEnd);
    link.Text =
        PlainText(text.substr(tagEnd + 1, (close == npos ? text.size() : close) - tagEnd - 1));
    if (!link.Href.empty()) links.push_back(std::move(link));
    // Goes on after the open tag, not after the link's end, so a elements inside the text are
    // found too.
    at = tagEnd;
  }
  return links;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Resumes after the inserted text, so "&amp;amp;" becomes "&amp;" and is not reduced again. An
  // empty `from` would keep the loop from ending.
  for (size_t at = text.find(from); at != npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Scheme, host and port, letter case aside, and the path as written: the CGI of a URL.
std::string CGIOf(const TURLElements& url) {
  return UpperCase(url.Protocol + url.Host + ":" + url.Port) + "/" +
         TURLString::NormalizePath(url.Path);
}

// A village number as the list writes it: decimal digits, 1 or more; 0 for anything else.
int VillageNumber(const std::string& text) {
  // Nine digits at most keep the number within int, so stoi cannot overflow: "0012" gives 12, ten
  // digits give 0.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(text);
}

}  // namespace

TVillageListPage ReadVillageList(const std::string& text, const std::string& pageURL,
                                 const std::string& listURL) {
  const TURLElements list = SplitURL(listURL);
  const std::string cgi = CGIOf(list);
  const std::vector<std::string> listParams = SplitQueryBothSeparators(list.Query).Strings();

  TVillageListPage page;
  std::unordered_map<int, size_t> villageAt;  // vid -> index in page.Villages
  std::unordered_set<int> titled;
  std::unordered_set<std::string> pagesSeen;
  for (const TLink& link : Links(text)) {
    TURLElements url = SplitURL(ResolveReference(pageURL, Replaced(link.Href, "&amp;", "&")));
    if (CGIOf(url) != cgi) continue;
    url.Fragment.clear();
    const TNVKHashedStringList query = SplitQueryBothSeparators(url.Query);
    const std::vector<std::string>& params = query.Strings();
    const bool hasVid = std::any_of(params.begin(), params.end(), [](const std::string& p) {
      return UpperCase(p.substr(0, p.find('='))) == "VID";
    });
    if (hasVid) {
      const int vid = VillageNumber(query.ParamValue("vid"));
      // A vid that is no number drops the link here, so it is never taken for a further page.
      if (vid == 0) continue;
      // The size before the push is the index the new entry will get; a known vid keeps its stored
      // index.
      auto [known, added] = villageAt.try_emplace(vid, page.Villages.size());
      if (added) page.Villages.push_back({vid, ""});
      // The cmd test comes first so that a cmd= link does not use up the title: with
      // ?vid=12&cmd=log before ?vid=12, the second link's text is kept.
      if (query.ParamValue("cmd").empty() && titled.insert(vid).second)
        page.Villages[known->second].Title = link.Text;
      continue;
    }
    // Parameters are compared as whole strings, in any order. A list URL without a query accepts
    // every link to the CGI that has no vid.
    const bool ofTheList = std::all_of(listParams.begin(), listParams.end(), [&](const auto& p) {
      return std::find(params.begin(), params.end(), p) != params.end();
    });
    if (!ofTheList) continue;
    std::string further = NormalizeURL(url);
    // pagesSeen starts empty, so a link back to the current page can be reported as well.
    if (pagesSeen.insert(further).second) page.Pages.push_back(std::move(further));
  }
  return page;
}
