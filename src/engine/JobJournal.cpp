/*
 * Carries a village's download state from one job to the next. Begin decides whether the journal
 * on disk may wait, and EndPageSaved either adopts it as the journal being written or removes it;
 * from then on Earlier answers out of its steps. Saved and Rewritten change the journal in memory
 * and write it out again, until Complete removes it. Begin has to run first, since it resets the
 * state that the others read.
 */
#include "engine/JobJournal.h"

#include <algorithm>

#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"

std::vector<TJournalQueued> JournalQueued(const std::vector<TQueueEntry>& entries) {
  std::vector<TJournalQueued> queued;
  for (const TQueueEntry& entry : entries)
    queued.push_back({static_cast<int>(entry.Kind), entry.URL});
  return queued;
}

// The cast checks nothing. For a journal read from disk, KnownQueueKinds has tested the numbers in
// Begin before a job can resume from it.
std::vector<TQueueEntry> QueueEntries(const std::vector<TJournalQueued>& entries) {
  std::vector<TQueueEntry> queue;
  for (const TJournalQueued& entry : entries)
    queue.push_back({static_cast<TQueueKind>(entry.Kind), entry.URL});
  return queue;
}

namespace {

// The test relies on Robots being the first enumerator and JS the last, so 0 to 4 pass and a
// stored 5 refuses the whole journal. A kind added after JS would be refused until the upper bound
// moves.
bool KnownQueueKinds(const TVillageJournal& journal) {
  for (const TJournalStep& step : journal.Steps)
    for (const TJournalQueued& entry : step.Queued)
      if (entry.Kind < static_cast<int>(TQueueKind::Robots) ||
          entry.Kind > static_cast<int>(TQueueKind::JS))
        return false;
  return true;
}

}  // namespace

void TJobJournal::Begin(bool active, const std::string& serverFolder,
                        const std::string& villageFolder, const std::string& serverID,
                        const std::string& villageURL, const std::string& recordsPath) {
  FActive = active;
  FServerFolder = serverFolder;
  FVillageFolder = villageFolder;
  FRecordsPath = recordsPath;
  FWaiting.reset();
  FEarlier.clear();
  FResumed = false;
  FEarlierAssets.clear();
  FJournal = {VillageJournalFormat, serverID, villageURL, 0, {}};
  if (!active) return;
  // Noted before anything is removed, so that the records also go when the file exists but reading
  // it yields no journal.
  const bool found = FileExists(villageFolder + VillageJournalName);
  FWaiting = ReadVillageJournal(villageFolder);
  // Collected before the checks below, so a refused journal still leaves its asset paths behind
  // for Distrusted to report.
  if (FWaiting)
    for (const TJournalStep& step : FWaiting->Steps)
      if (step.Kind == TJournalKind::Asset) FEarlierAssets.insert(step.File.Path);
  if (FWaiting && FWaiting->ServerID == serverID && FWaiting->VillageURL == villageURL &&
      KnownQueueKinds(*FWaiting) && !FileExists(villageFolder + VillageManifestName) &&
      JournalFilesPresent(serverFolder, *FWaiting)) {
    DeleteFile(villageFolder + VillageJournalName + AtomicTempSuffix);
    return;
  }
  FWaiting.reset();
  RemoveVillageJournal(villageFolder);
  // The records of a job it cannot trust are not carried over either.
  if (found) DeleteFile(recordsPath);
}

bool TJobJournal::EndPageSaved(int lastDay, const TJournalStep& step) {
  if (!FActive) return false;
  const bool resumes = FWaiting && FWaiting->LastDay == lastDay;
  FResumed = resumes;
  if (resumes) {
    // Taking over the whole journal keeps the earlier steps in each later write, so a second stop
    // does not lose them.
    FJournal = *FWaiting;
    // The end page has just been fetched anew, so its old step is not offered as an earlier
    // answer.
    for (const TJournalStep& earlier : FJournal.Steps)
      if (earlier.File.URL != step.File.URL) FEarlier.emplace(earlier.File.URL, earlier);
  } else if (FWaiting) {
    RemoveVillageJournal(FVillageFolder);
  }
  FWaiting.reset();
  // Set before Saved, which writes the journal with this day in it.
  FJournal.LastDay = lastDay;
  Saved(step);
  return resumes;
}

// The pointer leads into FEarlier and is valid only until the next Begin clears the map.
const TJournalStep* TJobJournal::Earlier(const std::string& url) const {
  const auto step = FEarlier.find(url);
  return step == FEarlier.end() ? nullptr : &step->second;
}

bool TJobJournal::EarlierAsset(const std::string& localPath) const {
  return localPath.starts_with(FServerFolder) &&
         FEarlierAssets.contains(localPath.substr(FServerFolder.size()));
}

void TJobJournal::Saved(const TJournalStep& step) {
  if (!FActive) return;
  // The asset is now this job's own, so EarlierAsset and Distrusted stop reporting it.
  if (step.Kind == TJournalKind::Asset) FEarlierAssets.erase(step.File.Path);
  std::vector<TJournalStep>& steps = FJournal.Steps;
  const auto same = std::find_if(steps.begin(), steps.end(), [&](const TJournalStep& s) {
    return s.File.URL == step.File.URL;
  });
  if (same != steps.end())
    *same = step;
  else
    steps.push_back(step);
  Write();
}

void TJobJournal::Rewritten(const std::string& localPath) {
  if (!FActive || !localPath.starts_with(FServerFolder)) return;
  const std::string path = localPath.substr(FServerFolder.size());
  // A Missing step has no file to measure and is passed over. When no step has this path, nothing
  // is written.
  for (TJournalStep& step : FJournal.Steps)
    if (step.Kind != TJournalKind::Missing && step.File.Path == path) {
      step.File.Size = FileSize(localPath).value_or(0);
      Write();
      return;
    }
}

void TJobJournal::Complete() {
  if (!FActive) return;
  RemoveVillageJournal(FVillageFolder);
  // Records a job left stay no longer than the village's WARC file would have kept them.
  DeleteFile(FRecordsPath);
  FActive = false;
}

void TJobJournal::Write() { WriteVillageJournal(FVillageFolder, FJournal); }
