// The download step: the countdown tick, one request per step, and the stop routine.

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>

#include "DownloadEngine.h"
#include "LibraryIndex.h"
#include "NVKHTTP.h"
#include "NVKResourceString.h"
#include "NVKSysUtils.h"
#include "NVKWebUtils.h"
#include "RobotsTxt.h"

namespace {

const std::string RobotsTag = "[robots], ";
const std::string VLogTag = "[VLog], ";

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

void TDownloadEngine::TimerDownloadIntervalTimer() {
  int n = StrToInt(State.EditInterval);
  if (n > 0) {
    --n;
    State.EditInterval = std::to_string(n);
    FWindow.Repaint(TMainControl::EditInterval);
  }
  if (n == 0) {
    SetTimer(false);
    DownloadStep();
  }
}

void TDownloadEngine::DownloadStep() {
  // Lines that need no request are worked through here, within the same tick.
  for (;;) {
    if (State.REditDownloadList.empty()) {
      NextTask();
      AddTaskURLs();
      if (FTaskID == 5) {
        CompleteVillage();
        ExecuteBatchJob();
        return;
      }
    }
    std::string tag = TakeNextURL();
    State.EditInterval = std::to_string(FIniFile->DownloadInterval);
    if (State.EditDownloadingURL.empty()) {
      FWindow.AddHTTPLog(SEmptyURL);
      continue;
    }
    bool requested = tag == RobotsTag ? RobotsTxtStep()
                     : tag == VLogTag ? VLogPageStep()
                                      : AssetStep();
    if (requested) return;
  }
}

void TDownloadEngine::StopDownload() {
  SetReady(true);
  State.REditDownloadList.clear();
  FWindow.AddHTTPLog(SDownloadStopped);
}

void TDownloadEngine::RepaintBeforeRequest() {
  FWindow.Repaint(TMainControl::REditDownloadList);
  FWindow.Repaint(TMainControl::EditDownloadingURL);
}

bool TDownloadEngine::RobotsTxtStep() {
  const std::string url = State.EditDownloadingURL;
  AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  try {
    FRobotsTxt->Parse(FHTTP->GetText(url));
    FHTTP->Disconnect();
  } catch (const EIdHTTPProtocolException&) {
    // No robots.txt: the rules already held stay in force.
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (...) {
    StopDownload();
    throw;
  }
  AddHTTPLog(SGot, url);
  State.EditDownloadingURL = SDownloadedMark + url;
  if (FRobotsTxt->IsAllowed(State.EditURL)) {
    SetTimer(true);
  } else {
    StopDownload();
    FWindow.ShowInformation(SRobotsDenied);
  }
  return true;
}

bool TDownloadEngine::VLogPageStep() {
  RepaintBeforeRequest();
  ProcessVLogPage();
  if (!FReady) SetTimer(true);
  return true;
}

bool TDownloadEngine::AssetStep() {
  const std::string url = State.EditDownloadingURL;
  TLocalPath local = LocalAssetPath(url);
  if (!local.Inside) {
    AddHTTPLog(SSkipOutside, url);
    return false;
  }
  ForceDirectories(FolderOf(local.Path));
  const std::string fileName = LocalFileName(local.Path);
  if (FileExists(local.Path)) {
    FVillageRecord.Add(url, local.Path);
    AddHTTPLog(SSkipExisting, fileName);
    return false;
  }
  if (!FRobotsTxt->IsAllowed(url)) {
    AddHTTPLog(SSkipRobots, url);
    return false;
  }
  // A path that names a folder cannot take the file.
  if (local.Path.back() == '/' || DirectoryExists(local.Path))
    throw Exception(FormatS(SFCreateError, local.Path, SysErrorMessage(EISDIR)));
  // The asset is fetched under a temporary name and renamed when complete, so a file at
  // the final name always holds a whole fetch.
  FVillageRecord.BeforeWrite();
  TAtomicFile file(local.Path);
  AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  try {
    FHTTP->GetFile(url, file.Stream());
    FHTTP->Disconnect();
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (...) {
    StopDownload();
    throw;
  }
  AddHTTPLog(SGot, fileName);
  AddHTTPLog(SSaved, local.Path);
  State.EditDownloadingURL = SDownloadedMark + url;
  file.Commit();
  FVillageRecord.Add(url, local.Path);
  SetTimer(true);
  return true;
}

void TDownloadEngine::AddHTTPLog(const std::string& message, const std::string& arg) {
  FWindow.AddHTTPLog(FormatS(message, arg));
}

std::string TDownloadEngine::ServerFolder() const { return ServerFolderOf(FServerID); }

std::string TDownloadEngine::ServerFolderOf(const std::string& serverID) const {
  return FIniFile->LogPath + serverID + "/";
}

void TDownloadEngine::CompleteVillage() {
  FVillageRecord.Complete(State.EditVTitle, std::max(FLastTurn, 0), std::time(nullptr));
  WriteLibraryIndex(FIniFile->LogPath, ServerNames());
}

std::map<std::string, std::string> TDownloadEngine::ServerNames() const {
  std::map<std::string, std::string> names;
  for (const TKVRServer& server : FIniFile->Servers) names.emplace(server.ID, server.ServerName);
  return names;
}

bool TDownloadEngine::SkipSavedVillage(const TKVRServer& server, int vid) {
  if (!FIniFile->SkipSavedVillages) return false;
  const std::string serverFolder = ServerFolderOf(server.ID);
  const std::string folder =
      VillageFolderOf(serverFolder, VillageAddress(server, vid).BaseURL, vid);
  if (!IsVillageSaved(serverFolder, folder, server.ID, vid)) return false;
  FWindow.AddHTTPLog(FormatS(SSkipSavedVillage, server.ID, std::to_string(vid)));
  return true;
}

TLocalPath TDownloadEngine::LocalAssetPath(const std::string& url) const {
  TURLString u;
  return ResolveLocalPath(ServerFolder(), u.SetURL(url).Path);
}
