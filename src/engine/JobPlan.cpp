// The job plan: starting a job, the task counters, the queue lines of each task and the
// switch between ready and running mode.

#include "DownloadEngine.h"
#include "NVKConst.h"
#include "NVKHTTP.h"
#include "NVKResourceString.h"
#include "NVKWebUtils.h"
#include "QueryFormat.h"

namespace {

const std::string QueueTagSeparator = "], ";
// Rows asked of the server for every page.
constexpr int kRowCount = 200;

// Nothing when the server URL's first "?" is its last character, "?" when it has none or
// starts with it, "&" inside a query.
std::string VidSeparator(const std::string& url) {
  size_t q = url.find('?');
  size_t p = q == std::string::npos ? 0 : q + 1;
  if (p == url.size()) return "";
  if (p <= 1) return "?";
  return "&";
}

}  // namespace

TVillageAddress VillageAddress(const TKVRServer& server, int vid) {
  TURLString url;
  TURLElements elements =
      url.SetURL(server.URL + VidSeparator(server.URL) + "vid=" + std::to_string(vid));
  elements.Fragment.clear();
  return {url.Normalize(elements), url.BaseDirectory(elements)};
}

void TDownloadEngine::StartDownload(const TKVRServer& server, int vid) {
  FServer = server;
  FServerID = server.ID;
  FTaskID = 0;
  FTurnNo = 0;
  FTaskSubID = 1;
  FPageNo = 1;
  FLastTurn = 0;
  FLastPage = 0;
  FVid = vid;
  ShowCounters();

  const TVillageAddress address = VillageAddress(server, vid);
  State.EditURL = address.URL;
  FWindow.Repaint(TMainControl::EditURL);

  FHTTP->ProxyParams.Clear();
  if (FIniFile->ProxyEnabled) {
    FHTTP->ProxyParams.ProxyServer = FIniFile->ProxyAddress;
    FHTTP->ProxyParams.ProxyPort = FIniFile->ProxyPort;
    FHTTP->ProxyParams.ProxyUsername = FIniFile->ProxyUserName;
    FHTTP->ProxyParams.ProxyPassword = FIniFile->ProxyPassword;
  }

  FHTTP->ResetCookies();
  bool layout = server.FilterLayout == 1 || server.FilterLayout == 2;
  bool fixed = server.FilterLayout == 2;
  FHTTP->AddFilterCookie(layout ? "layoutfilter=1" : "layoutfilter=0", State.EditURL);
  FHTTP->AddFilterCookie(fixed ? "fixedfilter=1" : "fixedfilter=0", State.EditURL);
  FHTTP->AllowCookies = true;

  FBaseURL = address.BaseURL;

  TVillageManifest header;
  header.ServerID = server.ID;
  header.ServerName = server.ServerName;
  header.VillageURL = State.EditURL;
  header.Vid = vid;
  header.StartedAt = FormatISO8601(std::time(nullptr));
  header.ProgramVersion = AppVersion;
  FVillageRecord.Begin(header, ServerFolder(), VillageFolder());
}

void TDownloadEngine::SetReady(bool ready) {
  FReady = ready;
  State.ButtonExecuteDLCaption = ready ? SButtonExecuteCaption : SButtonStopCaption;
  State.ButtonExecuteDLHint = ready ? SButtonExecuteHint : SButtonStopHint;
  State.ComboServerNameEnabled = ready;
  FWindow.Repaint(TMainControl::ComboServerName);
  State.EditVidEnabled = ready;
  FWindow.Repaint(TMainControl::EditVid);
  SetTimer(false);
}

void TDownloadEngine::NextTask() {
  if (FTaskID == 5) return;
  if (FTaskID < 4) {
    ++FTaskID;
  } else if (FTaskSubID == 1) {
    ++FPageNo;
    if (FPageNo > FLastPage) FTaskSubID = 2;
  } else if (FTaskSubID == 2) {
    FTaskSubID = 3;
  } else {
    ++FTurnNo;
    FPageNo = 1;
    FTaskSubID = 1;
    if (FTurnNo > FLastTurn) FTaskID = 5;
  }
  ShowCounters();
}

void TDownloadEngine::AddTaskURLs() {
  const std::string& village = State.EditURL;
  std::string line;
  switch (FTaskID) {
    case 1: {
      TURLString url;
      TURLElements elements = url.SetURL(village);
      elements.Path = "/robots.txt";
      elements.Query.clear();
      elements.Fragment.clear();
      line = "[robots], " + url.Normalize(elements);
      break;
    }
    case 2:
      line = "[VLog], " + village;
      break;
    case 3:
      line = "[VLog], " + village + "&cmd=vinfo";
      break;
    case 4: {
      const std::string& turn = FServer.QueryTurn;
      const std::string& row = FServer.QueryRow;
      if (FTaskSubID == 1)
        line = "[VLog], " + village + "&" +
               ExpandQueryFormat(turn + "&" + FServer.QueryPageNo + "&" + row,
                                 {FTurnNo, FPageNo, kRowCount});
      else
        line = "[VLog], " + village + "&" +
               ExpandQueryFormat(turn + "&" + row, {FTurnNo, kRowCount}) +
               (FTaskSubID == 2 ? "&cmd=memo" : "&cmd=hist");
      break;
    }
    default:
      return;
  }
  State.REditDownloadList.push_back(line);
}

std::string TDownloadEngine::TakeNextURL() {
  std::string line = std::move(State.REditDownloadList.front());
  State.REditDownloadList.pop_front();
  size_t p = line.find(QueueTagSeparator);
  if (p == std::string::npos) {
    State.EditDownloadingURL = line;
    return "";
  }
  State.EditDownloadingURL = line.substr(p + QueueTagSeparator.size());
  return line.substr(0, p + QueueTagSeparator.size());
}

void TDownloadEngine::SetTimer(bool enabled) {
  State.TimerDownloadIntervalEnabled = enabled;
  FWindow.SetTimerEnabled(enabled);
}

void TDownloadEngine::ShowCounters() {
  FWindow.ShowCounters(FVid, FTaskID, FTurnNo, FTaskSubID, FPageNo);
}
