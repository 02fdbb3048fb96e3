/*
 * Wires the settings, HTTP client, job, batch runner, download step and discovery together and
 * passes the front end's calls on to them. FormCreate rebuilds the parts on the loaded settings
 * and runs the start-up half of the batch; EndStarting lets its jobs begin. After that, timer
 * ticks drive either the discovery or the download step. Failures that leave a job's entry points
 * are noted on the job before they travel on, so that stopping it later reports them.
 */
#include "engine/DownloadEngine.h"

#include <cerrno>

#include "archive/LibraryIndex.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/BatchJob.h"
#include "engine/DownloadJob.h"
#include "engine/DownloadStep.h"
#include "engine/VillageDiscovery.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

TDownloadEngine::TDownloadEngine(INVKMainWindow& window)
    : FWindow(window),
      FHTTP(std::make_unique<TNVKHTTP>()),
      FRobotsTxt(std::make_unique<THTTPRobotsTxt>(AppUserAgent)) {
  FHTTP->SetOnStatus([this](const std::string& text) { FWindow.ViewHTTPStatus(text); });
  FHTTP->SetOnProgress([this](long long) {
    // The hook is looked up at call time, so one set after construction still takes effect, and
    // with none set nothing is aborted.
    if (FTransferProgress && FTransferProgress()) throw EDownloadAborted();
  });
  MakeParts(std::make_unique<TNVKIniFile>(""));
}

void TDownloadEngine::MakeParts(std::unique_ptr<TNVKIniFile> settings) {
  // The parts hold references to one another and to the settings, so users go before what they
  // use, and the settings are replaced only when the job is gone. Construction below runs in the
  // opposite order.
  FDiscovery.reset();
  FStep.reset();
  FBatch.reset();
  FJob.reset();
  FIniFile = std::move(settings);
  FJob = std::make_unique<TDownloadJob>(FWindow, *FIniFile, *FHTTP);
  FJob->SetStopAsked([this] { return FTransferProgress && FTransferProgress(); });
  FBatch = std::make_unique<TBatchRunner>(*FJob);
  // The callback reads FBatch when it is called, so the step needs no direct knowledge of the
  // batch runner.
  FStep = std::make_unique<TDownloadStep>(*FJob, *FHTTP, *FRobotsTxt,
                                          [this] { FBatch->ExecuteBatchJob(); });
  FDiscovery = std::make_unique<TVillageDiscovery>(*FJob, *FStep, *FHTTP, *FRobotsTxt);
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares those classes.
TDownloadEngine::~TDownloadEngine() = default;

void TDownloadEngine::FormCreate(const TProgramFolders& folders,
                                 const std::vector<std::string>& args) {
  FAppDir = folders.Settings;
  MakeParts(std::make_unique<TNVKIniFile>(FAppDir + IniFileName));
  // This must follow MakeParts, which creates a new runner with its start-up flag off; otherwise a
  // job line could start a job within FormCreate.
  FBatch->BeginStarting();
  FIniFile->Load(folders.Data);
  if (!FileExists(FIniFile->FileName)) FIniFile->Save();
  FSettingsEncodingHint = UTF8SettingsHint(FIniFile->FileName);

  FJob->SetCountdown(FIniFile->DownloadInterval());
  FJob->SetTimer(false);
  FBatch->LoadBatchJob(args);
  FJob->SetReady(true);
  FBatch->ExecuteBatchJob();
}

// An abort bypasses NoteFailure, so the job's StopOutcome stays Stopped unless a failure was noted
// earlier.
void TDownloadEngine::NoteFailures(const std::function<void()>& entry) {
  try {
    entry();
  } catch (const EDownloadAborted&) {
    throw;  // the front end asked for it and stops the job
  } catch (const std::exception& e) {
    FJob->NoteFailure(e.what());
    throw;
  }
}

void TDownloadEngine::EndStarting() {
  NoteFailures([this] { FBatch->EndStarting(); });
}

void TDownloadEngine::StopDownload() {
  FDiscovery->Stop();
  FJob->SetReady(true);
  FBatch->ClearBatchMode();
  FJob->SetTimer(false);
  // StopOutcome picks Failed or Stopped from what was noted. The window hears the outcome before
  // the remaining batch lines are dropped.
  FJob->StopDownload(FJob->StopOutcome());
  FBatch->ClearLines();
}

void TDownloadEngine::StartDownload(const TKVRServer& server, int vid) {
  // No village has a number below 1; the plain job asks the server all the same.
  if (FIniFile->CompleteArchive && vid < 1) throw Exception(SVillageNumberBelowOne);
  // The number check comes first, so a refused number leaves batch mode untouched.
  FBatch->ClearBatchMode();
  NoteFailures([&] { FJob->StartJob(server, vid, TDownloadJob::ButtonStart); });
}

void TDownloadEngine::TimerDownloadIntervalTimer() {
  NoteFailures([this] {
    if (FDiscovery->Running())
      FDiscovery->TimerDownloadIntervalTimer();
    else
      FStep->TimerDownloadIntervalTimer();
  });
}

void TDownloadEngine::StartDiscovery(const TKVRServer& server) { FDiscovery->Start(server); }

void TDownloadEngine::QueueDiscoveredVillages() {
  const TDiscoveryResult& result = FDiscovery->Result();
  std::vector<std::string> lines;
  for (const TDiscoveredVillage& village : result.Villages)
    if (!village.SavedWhole) lines.push_back(result.Server.ID + "," + std::to_string(village.Vid));
  // Running an empty batch would report a completed download, so nothing is called when there is
  // nothing to fetch. With villages 3 (saved whole) and 4 on server "a", the one line queued is
  // "a,4".
  if (lines.empty()) return;
  FBatch->AppendLines(lines);
  FJob->SetCountdown(TDownloadJob::FirstCountdown);
  NoteFailures([this] { FBatch->ExecuteBatchJob(); });
}

void TDownloadEngine::OpenBatchFile(const std::string& path) {
  if (!Ready()) throw Exception(SBatchWhileRunning);
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw Exception(FormatS(SFReadError, path, SysErrorMessage(errno)));
  if (!IsBatchText(*bytes)) throw Exception(FormatS(SNotABatchFile, path));
  // The file is checked before this point, so a refused one leaves the runner's lines and mode as
  // they were. LoadBatchJob reads the file again by its path.
  FBatch->LoadBatchJob({path});
  FBatch->EndStarting();
}

std::string TDownloadEngine::LibraryIndexPage() {
  const std::string page = FIniFile->LogPath() + LibraryIndexName;
  // An existing page is returned as it stands, without being brought up to date.
  if (FileExists(page)) return page;
  ForceDirectories(FIniFile->LogPath());
  WriteLibraryIndex(FIniFile->LogPath(), ServerNames(FIniFile->Servers));
  return page;
}

std::string TDownloadEngine::LastSavedVillagePage() const {
  const std::vector<TLibraryVillage> villages =
      ReadLibrary(FIniFile->LogPath(), ServerNames(FIniFile->Servers));
  const TLibraryVillage* last = nullptr;
  // The strict comparison keeps the first of several villages saved at the same time.
  for (const TLibraryVillage& village : villages)
    if (village.Complete && (!last || village.SavedAt > last->SavedAt)) last = &village;
  return last ? FIniFile->LogPath() + last->Folder + VillageEndPageName : "";
}

void TDownloadEngine::SetTransferProgress(std::function<bool()> abort) {
  FTransferProgress = std::move(abort);
}

void TDownloadEngine::SetReadTimeout(long milliseconds) {
  // The options are copied, changed and set as a whole, so the proxy and cookie settings survive.
  TNVKHTTPOptions options = FHTTP->Options();
  options.ReadTimeout = milliseconds;
  FHTTP->SetOptions(options);
}

const std::vector<TKVRServer>& TDownloadEngine::Servers() const { return FIniFile->Servers; }

// The reference points into the current job object, and FormCreate replaces that object, so one
// taken earlier must not be kept.
const TMainWindowState& TDownloadEngine::State() const { return FJob->State(); }
const std::string& TDownloadEngine::VillageURL() const { return FJob->Plan().VillageURL(); }
const std::deque<TQueueEntry>& TDownloadEngine::Queue() const { return FJob->Plan().Queue(); }
const std::deque<std::string>& TDownloadEngine::BatchLines() const { return FBatch->Lines(); }
bool TDownloadEngine::BatchPanelVisible() const { return FBatch->PanelVisible(); }
bool TDownloadEngine::BatchMode() const { return FBatch->BatchMode(); }
TJobCounters TDownloadEngine::Counters() const { return FJob->Plan().Counters(); }
int TDownloadEngine::QueuedRequests() const { return FStep->QueuedRequests(); }
bool TDownloadEngine::TakeLibraryChanged() { return FJob->TakeLibraryChanged(); }
long long TDownloadEngine::RequestsMade() const { return FHTTP->Traffic().Requests; }
long long TDownloadEngine::BytesReceived() const { return FHTTP->Traffic().Bytes; }
