// The engine's life: the main window's creation sequence and the start and stop button.

#include "DownloadEngine.h"

#include "NVKConst.h"
#include "NVKHTTP.h"
#include "NVKResourceString.h"
#include "NVKSysUtils.h"
#include "RobotsTxt.h"

EDownloadAborted::EDownloadAborted() : Exception(SDownloadStopped) {}

TDownloadEngine::TDownloadEngine(INVKMainWindow& window) : FWindow(window) {}

TDownloadEngine::~TDownloadEngine() {
  FRobotsTxt.reset();
  FHTTP.reset();
  FIniFile.reset();
}

void TDownloadEngine::FormCreate(const TProgramFolders& folders,
                                 const std::vector<std::string>& args) {
  FStarting = true;
  FAppDir = folders.Settings;
  FIniFile = std::make_unique<TNVKIniFile>(FAppDir + IniFileName);
  FIniFile->Load(folders.Data);
  if (!FileExists(FIniFile->FileName)) FIniFile->Save();

  State.EditDownloadingURL.clear();
  State.EditInterval = std::to_string(FIniFile->DownloadInterval);
  SetTimer(false);
  State.REditDownloadList.clear();

  LoadBatchJob(args);
  SetReady(true);
  FTaskID = 0;
  FTurnNo = 0;
  FPageNo = 0;
  State.ComboServerNameIndex = 0;
  State.EditVid = std::to_string(1);
  State.EditURL.clear();
  State.EditVTitle.clear();

  FHTTP = std::make_unique<TNVKHTTP>();
  FHTTP->OnStatus = [this](const std::string& text) { FWindow.ViewHTTPStatus(text); };
  FHTTP->OnProgress = [this](long long) {
    if (OnTransferProgress && OnTransferProgress()) throw EDownloadAborted();
  };
  FRobotsTxt = std::make_unique<THTTPRobotsTxt>(AppUserAgent);

  ExecuteBatchJob();
}

void TDownloadEngine::ActExecuteDLExecute() {
  // A village number that is no integer starts nothing: the window stays ready.
  const int vid = FReady ? StrToInt(State.EditVid) : 0;
  SetReady(!FReady);
  FBatchMode = false;
  SetTimer(false);
  if (FReady) {
    StopDownload();
    State.REditBatchJob.clear();
    return;
  }
  TKVRServer server = FIniFile->Servers.at(State.ComboServerNameIndex);
  if (SkipSavedVillage(server, vid)) {
    SetReady(true);
    FWindow.ShowInformation(FormatS(SSavedVillageNotFetched, server.ID, std::to_string(vid)));
    return;
  }
  StartDownload(server, vid);
  State.EditInterval = FirstCountdown;
  SetTimer(true);
}
