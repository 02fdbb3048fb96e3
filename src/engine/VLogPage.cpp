// Village log pages: fetch, end check, assets, title and counts, link rewriting and save.

#include <cerrno>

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

// A link's parameter by its name or, when that has no value, by its short name.
std::string LinkParam(const TNVKHashedStringList& query, const char* name, const char* shortName) {
  std::string value = query.ParamValue(name);
  return value.empty() ? query.ParamValue(shortName) : value;
}

// The numbers that the hrefs of the page's a tags give for a parameter, in document order;
// a value that is not an integer raises the conversion error.
std::vector<int> LinkNumbers(const std::string& text, const char* name, const char* shortName) {
  std::vector<int> numbers;
  TURLString url;
  THTMLElement element;
  THTMLElement href;
  for (FindHTMLElement("a", false, text, 1, element); element.Length > 0;
       FindHTMLElement("a", false, text, element.Position + 1, element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const std::string value =
        LinkParam(TURLString::SplitQuery(url.SetURL(href.Text), true), name, shortName);
    if (!value.empty()) numbers.push_back(StrToInt(value));
  }
  return numbers;
}

// The local name that a relative link of a village page stands for, as seen from the
// village folder, with its fragment kept; empty when it names no page of the village.
std::string LocalLinkName(const TURLElements& link) {
  const TNVKHashedStringList query = TURLString::SplitQuery(link, true);
  const std::string turn = LinkParam(query, "turn", "t");
  const std::string pageNo = LinkParam(query, "pageno", "n");
  std::string name;
  if (!turn.empty() && !pageNo.empty()) {
    name = "./" + DayPageName(turn, pageNo);
  } else if (const std::string cmd = query.ParamValue("cmd"); !turn.empty()) {
    name = "./" + DayPageName(turn, cmd == "memo" ? MemoName : cmd == "hist" ? MemoHistName : "1");
  } else if (cmd == "vinfo") {
    name = "./" + VInfoName;
  } else if (!LinkParam(query, "vid", "v").empty()) {
    name = EndPageName;
  }
  if (!link.Fragment.empty()) name += "#" + link.Fragment;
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
        return local.Inside && FileExists(local.Path);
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
  page.SaveToFile(path);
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
  TURLString url;
  const TURLElements naming = url.SetURL(FBaseURL + std::to_string(FVid) + "/" + name);
  return ResolveLocalPath(ServerFolder(), naming.Path).Path;
}

void TDownloadEngine::FindLastTurn(const std::string& text) {
  int last = -1;
  for (int turn : LinkNumbers(text, "turn", "t"))
    if (turn > last) last = turn;
  FLastTurn = last - 1;
}

void TDownloadEngine::FindLastPage(const std::string& text) {
  int last = 0;
  for (int page : LinkNumbers(text, "pageno", "n"))
    if (page > 1) last = page;
  FLastPage = last;
}

std::string TDownloadEngine::RewriteVLogLinks(const std::string& text) {
  THTMLRewriteWalk walk(text, "a");
  TURLString url;
  THTMLElement element;
  THTMLElement href;
  while (walk.Next(element)) {
    FindHTMLAttribute("href", element.Text, href);
    if (href.Length <= 0) continue;
    const TURLElements link = url.SetURL(href.Text);
    // An address with "://" anywhere leads off the village and is kept.
    if (!link.Protocol.empty()) continue;
    walk.Replace(element.Position + href.Position - 1, href.Length, LocalLinkName(link));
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
