// The download step: the countdown tick, one request per step, and the stop routine.

#include <cerrno>

#include "DownloadEngine.h"
#include "HTMLVLog.h"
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
        if (FIniFile->CompleteArchive)
          for (const std::string& line : FCompletion.Finish()) FWindow.AddHTTPLog(line);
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
                                      : AssetStep(tag);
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

bool TDownloadEngine::AssetStep(const std::string& tag) {
  const std::string url = State.EditDownloadingURL;
  TLocalPath local = LocalAssetPath(url);
  if (!local.Inside) {
    AddHTTPLog(SSkipOutside, url);
    return false;
  }
  ForceDirectories(FolderOf(local.Path));
  const std::string fileName = LocalFileName(local.Path);
  const bool complete = FIniFile->CompleteArchive;
  // A style sheet of a complete archive names images and sheets of its own.
  auto styleSheetSaved = [&] {
    if (!complete || tag != CSSQueueTag) return;
    const std::vector<std::string> lines = FCompletion.StyleSheetSaved(
        local.Path, url, [this](const std::string& asset) { return IsAssetSaved(asset); });
    State.REditDownloadList.insert(State.REditDownloadList.end(), lines.begin(), lines.end());
  };
  if (FileExists(local.Path)) {
    AddHTTPLog(SSkipExisting, fileName);
    styleSheetSaved();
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
  TAtomicFile file(local.Path);
  AddHTTPLog(SGetting, url);
  RepaintBeforeRequest();
  try {
    FHTTP->GetFile(url, file.Stream());
    FHTTP->Disconnect();
  } catch (const EDownloadAborted&) {
    throw;  // the front end that asked for it stops the job
  } catch (const EIdHTTPProtocolException& e) {
    // A complete archive passes over an asset that the server no longer has; the pages'
    // references to it lead to the server when the job completes.
    if (!complete || (e.ErrorCode != 404 && e.ErrorCode != 410)) {
      StopDownload();
      throw;
    }
    FHTTP->Disconnect();
    FWindow.AddHTTPLog(FormatS(SSkipNotOnServer, url, e.Message));
    FCompletion.AssetMissing(url);
    SetTimer(true);
    return true;
  } catch (...) {
    StopDownload();
    throw;
  }
  AddHTTPLog(SGot, fileName);
  AddHTTPLog(SSaved, local.Path);
  State.EditDownloadingURL = SDownloadedMark + url;
  file.Commit();
  styleSheetSaved();
  SetTimer(true);
  return true;
}

bool TDownloadEngine::IsAssetSaved(const std::string& url) const {
  const TLocalPath local = LocalAssetPath(url);
  return local.Inside && FileExists(local.Path);
}

void TDownloadEngine::AddHTTPLog(const std::string& message, const std::string& arg) {
  FWindow.AddHTTPLog(FormatS(message, arg));
}

std::string TDownloadEngine::ServerFolder() const { return FIniFile->LogPath + FServerID + "/"; }

TLocalPath TDownloadEngine::LocalAssetPath(const std::string& url) const {
  TURLString u;
  return ResolveLocalPath(ServerFolder(), u.SetURL(url).Path);
}
