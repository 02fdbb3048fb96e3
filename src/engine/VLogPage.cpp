// Village log pages: fetch, end check, assets, title and counts, link rewriting and save.

#include <cerrno>
#include <unordered_map>

#include "DownloadEngine.h"
#include "HTMLVLog.h"
#include "NVKHTTP.h"
#include "NVKResourceString.h"
#include "NVKSysUtils.h"
#include "NVKWebUtils.h"
#include "RobotsTxt.h"

namespace {

// The local names of the village pages; saved pages link to each other by them.
const std::string EndPageName = "endpage.html";
const std::string VInfoName = "vinfo.html";
const std::string ErrorPageName = "error.html";
const std::string PageExt = ".html";
const std::string MemoName = "memo";
const std::string MemoHistName = "memohist";

std::string DayPageName(const std::string& turn, const std::string& suffix) {
  return turn + "_" + suffix + PageExt;
}

// The parameters of a link's query that name a village page. A page repeats the same few
// queries in link after link, so each distinct query is split only once per walk.
struct TLinkQuery {
  std::string Turn, PageNo, Cmd, Vid;
};

class TLinkQueries {
 public:
  const TLinkQuery& Of(const TURLElements& link) {
    auto [known, added] = FSeen.try_emplace(link.Query);
    if (added) {
      const TNVKHashedStringList query = TURLString::SplitQuery(link, true);
      known->second = {Param(query, "turn", "t"), Param(query, "pageno", "n"),
                       query.ParamValue("cmd"), Param(query, "vid", "v")};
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

  std::unordered_map<std::string, TLinkQuery> FSeen;
};

// The numbers that the hrefs of the page's a tags give for one parameter, in document
// order; a value that is not an integer raises the conversion error.
std::vector<int> LinkNumbers(const std::string& text, std::string TLinkQuery::*param) {
  std::vector<int> numbers;
  TLinkQueries queries;
  TURLString url;
  THTMLElement element;
  THTMLElement href;
  for (FindHTMLElement("a", false, text, 1, element); element.Length > 0;
       FindHTMLElement("a", false, text, element.Position + 1, element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const std::string& value = queries.Of(url.SetURL(href.Text)).*param;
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

}  // namespace

void TDownloadEngine::ProcessVLogPage() {
  const std::string path = GetVLogLocalPath();
  THTMLVLog page;
  const std::string url = State.EditDownloadingURL;
  if (!FRobotsTxt->IsAllowed(url)) {
    StopDownload();
    FWindow.ShowInformation(SRobotsDenied);
    return;
  }
  AddHTTPLog(SGetting, url);
  try {
    page.FText = FHTTP->GetText(url);
    FHTTP->Disconnect();
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (...) {
    StopDownload();
    throw;
  }
  AddHTTPLog(SGot, url);
  State.EditDownloadingURL = SDownloadedMark + url;
  FWindow.Repaint(TMainControl::EditDownloadingURL);
  if (FTaskID == 2 && !page.IsEnded()) {
    StopDownload();
    throw ENotEndedVLog();
  }

  const std::vector<std::string> assets =
      page.GetAssetList(FBaseURL, [this](const std::string& asset) {
        const TLocalPath local = LocalAssetPath(asset);
        const bool saved = local.Inside && FileExists(local.Path);
        if (saved) FVillageRecord.Add(asset, local.Path);
        return saved;
      });
  State.REditDownloadList.insert(State.REditDownloadList.end(), assets.begin(), assets.end());

  if (FTaskID == 2) {
    THTMLElement title;
    FindHTMLElement("h2", true, page.FText, 1, title);
    State.EditVTitle = title.InnerText;
    FindLastTurn(page.FText);
  }
  if (FTaskID == 4 && FPageNo == 1) FindLastPage(page.FText);

  page.FText = RewriteVLogLinks(page.FText);
  page.FText = FixAssetPathDepth("img", page.FText, "src", "");
  page.FText = FixAssetPathDepth("link", page.FText, "href", "rel=\"stylesheet\"");
  page.FText = FixAssetPathDepth("script", page.FText, "src", "");

  ForceDirectories(path.substr(0, path.rfind('/')));
  // A folder of that name cannot take the page.
  if (DirectoryExists(path)) throw Exception(FormatS(SFCreateError, path, SysErrorMessage(EISDIR)));
  FVillageRecord.BeforeWrite();
  page.SaveToFile(path);
  FVillageRecord.Add(url, path);
  AddHTTPLog(SSaved, path);
}

std::string TDownloadEngine::GetVLogLocalPath() {
  std::string name = ErrorPageName;
  if (FTaskID == 2) {
    name = EndPageName;
  } else if (FTaskID == 3) {
    name = VInfoName;
  } else if (FTaskID == 4) {
    const std::string turn = std::to_string(FTurnNo);
    if (FTaskSubID == 1) name = DayPageName(turn, std::to_string(FPageNo));
    if (FTaskSubID == 2) name = DayPageName(turn, MemoName);
    if (FTaskSubID == 3) name = DayPageName(turn, MemoHistName);
  }
  return VillageFolder() + name;
}

std::string VillageFolderOf(const std::string& serverFolder, const std::string& baseURL, int vid) {
  TURLString url;
  const TURLElements naming = url.SetURL(baseURL + std::to_string(vid) + "/");
  return ResolveLocalPath(serverFolder, naming.Path).Path;
}

std::string TDownloadEngine::VillageFolder() const {
  return VillageFolderOf(ServerFolder(), FBaseURL, FVid);
}

void TDownloadEngine::FindLastTurn(const std::string& text) {
  int last = -1;
  for (int turn : LinkNumbers(text, &TLinkQuery::Turn))
    if (turn > last) last = turn;
  FLastTurn = last - 1;
}

void TDownloadEngine::FindLastPage(const std::string& text) {
  int last = 0;
  for (int page : LinkNumbers(text, &TLinkQuery::PageNo))
    if (page > 1) last = page;
  FLastPage = last;
}

std::string TDownloadEngine::RewriteVLogLinks(const std::string& text) {
  THTMLRewriteWalk walk(text, "a");
  TLinkQueries queries;
  TURLString url;
  THTMLElement element;
  THTMLElement href;
  while (walk.Next(element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const TURLElements link = url.SetURL(href.Text);
    // An address with "://" anywhere leads off the village and is kept.
    if (!link.Protocol.empty()) continue;
    walk.Replace(element.Position + href.Position - 1, href.Length,
                 LocalLinkName(queries.Of(link), link.Fragment));
  }
  return walk.Finish();
}

std::string TDownloadEngine::FixAssetPathDepth(const std::string& tagName, const std::string& text,
                                               const std::string& attrName,
                                               const std::string& filter) {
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
