#pragma once
// The journal's part in a running job of a complete archive: it is written after each file
// the job saves, and a job that finds one of its village from the same server takes it up
// once the end page names the same last day, so that it makes only the requests a stopped
// job had not made. A plain archive neither reads nor writes one.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/VillageJournal.h"
#include "engine/JobPlan.h"

std::vector<TJournalQueued> JournalQueued(const std::vector<TQueueEntry>& entries);
std::vector<TQueueEntry> QueueEntries(const std::vector<TJournalQueued>& entries);

class TJobJournal {
 public:
  // A job starts (active with a complete archive). An earlier journal of the village, of the
  // same server, whose files are all present and which no manifest has replaced, waits for
  // the end page; any other one goes, with the WARC records of its job at recordsPath, and
  // the assets it fetched are fetched again.
  void Begin(bool active, const std::string& serverFolder, const std::string& villageFolder,
             const std::string& serverID, const std::string& villageURL,
             const std::string& recordsPath);
  // The end page is saved and names lastDay: the earlier journal is taken up when it names
  // the same last day (true: the job resumes), and goes otherwise. Then step is recorded.
  // Throws Exception.
  bool EndPageSaved(int lastDay, const TJournalStep& step);
  // The step of the earlier job for url when the job resumes; nullptr otherwise.
  const TJournalStep* Earlier(const std::string& url) const;
  const std::unordered_map<std::string, TJournalStep>& EarlierSteps() const { return FEarlier; }
  // The server answered the earlier job that it has no file at url.
  bool MissingEarlier(const std::string& url) const {
    const TJournalStep* step = Earlier(url);
    return step && step->Kind == TJournalKind::Missing;
  }
  // The earlier job fetched the asset at localPath and this one has not: the job meets it
  // where it fetches it.
  bool EarlierAsset(const std::string& localPath) const;
  // Such an asset of an earlier journal that the job did not take up: it is fetched again.
  bool Distrusted(const std::string& localPath) const {
    return !FResumed && EarlierAsset(localPath);
  }
  // A step's answer is saved: recorded (in the place of one for the same URL) and the
  // journal written. Throws Exception.
  void Saved(const TJournalStep& step);
  // The final pass wrote the file at localPath anew; throws Exception.
  void Rewritten(const std::string& localPath);
  // The village's manifest is written: the journal goes, and the WARC records of an earlier
  // job that this one did not carry into its WARC file.
  void Complete();

 private:
  void Write();

  bool FActive = false;
  std::string FServerFolder;
  std::string FVillageFolder;
  std::string FRecordsPath;
  std::optional<TVillageJournal> FWaiting;  // read at the start, for the end page
  TVillageJournal FJournal;
  std::unordered_map<std::string, TJournalStep> FEarlier;  // by URL, once taken up
  bool FResumed = false;
  std::unordered_set<std::string> FEarlierAssets;  // paths relative to the server's folder
};
