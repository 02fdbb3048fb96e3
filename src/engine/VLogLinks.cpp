#include "engine/VLogLinks.h"

#include <unordered_map>
#include <vector>

#include "config/NVKSysUtils.h"
#include "engine/HTMLRewriteWalk.h"
#include "engine/PageNames.h"
#include "web/URLReference.h"

namespace {

// The parameters of a link's query that name a village page. A page repeats the same few
// queries in link after link, so each distinct query is split only once per walk.
struct TLinkQuery {
  std::string Turn, PageNo, Cmd, Vid;
  std::string Mode;  // a viewpoint of the day, which the saved pages do not show
  // Moves within a view (move=prev, logid=, move=page): without a day they name no saved page.
  bool MovesInView = false;
};

class TLinkQueries {
 public:
  // bothSeparators: a bare "&" separates too, as well as "&amp;".
  explicit TLinkQueries(bool bothSeparators = false) : FBothSeparators(bothSeparators) {}

  const TLinkQuery& Of(const TURLElements& link) {
    auto [known, added] = FSeen.try_emplace(link.Query);
    if (added) {
      const TNVKHashedStringList query = FBothSeparators ? SplitQueryBothSeparators(link.Query)
                                                         : TURLString::SplitQuery(link, true);
      known->second = {Param(query, "turn", "t"),
                       Param(query, "pageno", "n"),
                       query.ParamValue("cmd"),
                       Param(query, "vid", "v"),
                       query.ParamValue("mode"),
                       !query.ParamValue("move").empty() || !query.ParamValue("logid").empty()};
    }
    return known->second;
  }

 private:
  // By its name or, when that has no value, by its short name.
  static std::string Param(const TNVKHashedStringList& query, const char* name,
                           const char* shortName) {
    std::string value = query.ParamValue(name);
    return value.empty() ? query.ParamValue(shortName) : value;
  }

  bool FBothSeparators;
  std::unordered_map<std::string, TLinkQuery> FSeen;
};

// The numbers that the hrefs of the page's a tags give for one parameter, in document
// order; a value that is not an integer raises the conversion error.
std::vector<int> LinkNumbers(const std::string& text, std::string TLinkQuery::*param) {
  std::vector<int> numbers;
  TLinkQueries queries;
  THTMLElement element;
  THTMLElement href;
  for (FindHTMLElement("a", false, text, 1, element); element.Length > 0;
       FindHTMLElement("a", false, text, element.Position + 1, element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const std::string& value = queries.Of(SplitURL(href.Text)).*param;
    if (!value.empty()) numbers.push_back(StrToInt(value));
  }
  return numbers;
}

// The local name that a relative link of a village page stands for, as seen from the
// village folder, with its fragment kept; empty when it names no page of the village.
std::string LocalLinkName(const TLinkQuery& query, const std::string& fragment) {
  std::string name;
  if (!query.Turn.empty()) {
    name = "./" + DayPageName(query.Turn, !query.PageNo.empty() ? query.PageNo
                                          : query.Cmd == "memo" ? MemoName
                                          : query.Cmd == "hist" ? MemoHistName
                                                                : "1");
  } else if (query.Cmd == "vinfo") {
    name = "./" + VInfoName;
  } else if (!query.Vid.empty()) {
    name = EndPageName;
  }
  if (!fragment.empty()) name += "#" + fragment;
  return name;
}

// What a complete archive needs to know of the page whose links are rewritten.
struct TCompletePage {
  const std::string& URL;
  int LastTurn;
  int Vid;
};

std::string RewriteLinks(const std::string& text, const TCompletePage* complete) {
  THTMLRewriteWalk walk(text, "a");
  TLinkQueries queries(complete != nullptr);
  THTMLElement element;
  THTMLElement href;
  // The end page shows the day after the last one.
  const std::string closingDay = complete ? std::to_string(complete->LastTurn + 1) : "";
  while (walk.Next(element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const TURLElements link = SplitURL(href.Text);
    // An address with "://" anywhere leads off the village and is kept.
    if (!link.Protocol.empty()) continue;
    std::string name;
    if (!complete) {
      name = LocalLinkName(queries.Of(link), link.Fragment);
    } else {
      if (HasURLScheme(href.Text) || href.Text[0] == '#') continue;
      const TLinkQuery& query = queries.Of(link);
      // Another village's pages are not saved here.
      int linkedVid = 0;
      const bool otherVillage =
          !query.Vid.empty() && (!TryStrToInt(query.Vid, linkedVid) || linkedVid != complete->Vid);
      name = otherVillage || !query.Mode.empty() || (query.Turn.empty() && query.MovesInView) ? ""
             : query.Turn == closingDay ? EndPageName
                                        : LocalLinkName(query, "");
      if (name.empty())
        name = ResolveReference(complete->URL, href.Text);
      else if (!link.Fragment.empty())
        name += "#" + link.Fragment;
    }
    walk.Replace(element.Position + href.Position - 1, href.Length, name);
  }
  return walk.Finish();
}

}  // namespace

int FindLastTurn(const std::string& text) {
  int last = -1;
  for (int turn : LinkNumbers(text, &TLinkQuery::Turn))
    if (turn > last) last = turn;
  return last - 1;
}

int FindLastPage(const std::string& text) {
  int last = 0;
  for (int page : LinkNumbers(text, &TLinkQuery::PageNo))
    if (page > 1) last = page;
  return last;
}

std::string RewriteVLogLinks(const std::string& text) { return RewriteLinks(text, nullptr); }

std::string CompleteVLogLinks(const std::string& text, const std::string& pageURL, int lastTurn,
                              int vid) {
  const TCompletePage page{pageURL, lastTurn, vid};
  return RewriteLinks(text, &page);
}

std::string FixAssetPathDepth(const std::string& tagName, const std::string& text,
                              const std::string& attrName, const std::string& filter) {
  // Pages lie one folder below the assets' base directory, so relative addresses climb once
  // more; at most one value of each tag changes.
  const std::string here = attrName + "=\"./";
  const std::string up = attrName + "=\"../";
  THTMLRewriteWalk walk(text, tagName);
  THTMLElement element;
  while (walk.Next(element)) {
    if (!filter.empty() && element.Text.find(filter) == std::string::npos) continue;
    size_t at = element.Text.find(here);
    if (at != std::string::npos) {
      walk.Replace(element.Position + static_cast<int>(at), here.size(), up);
    } else if ((at = element.Text.find(up)) != std::string::npos) {
      walk.Replace(element.Position + static_cast<int>(at), up.size(), attrName + "=\"../../");
    }
  }
  return walk.Finish();
}
