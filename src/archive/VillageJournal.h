// The journal of a complete archive's job: "naveko-journal.json" in the village's folder,
// rewritten whole (through a temporary file) after each file the job saves, and removed when
// the village's manifest is written. A later job of the village reads it to make only the
// requests that a stopped job had not made. It holds:
//
//   format        1
//   server_id     the server's ID
//   village_url   the village's URL, so a journal of another server's village is not trusted
//   last_day      the last day that the end page named
//   steps         one per request whose answer the job kept, each with
//     kind        "page", "asset", "sheet" (a style sheet that waits for its final form, held
//                 in the journal's sheet folder) or "missing" (answered 404 or 410)
//     url, path, size   what was requested, the file that holds the answer (relative to the
//                 server's folder; none for "missing") and its size
//     found       the files the answer named that were saved already: url, path, size
//     queued      what the answer added to the queue: [queue kind, url]
//     last_page   for the first page of a day, the last page its links named
//     references  for a page, each rewritten reference: [tag, value as saved, as fetched]
//
// Texts are CP932 in memory and UTF-8 in the file; a text that UTF-8 cannot carry exactly
// is written as {"hex": "..."} of its bytes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

inline const std::string VillageJournalName = "naveko-journal.json";
constexpr int VillageJournalFormat = 1;

enum class TJournalKind { Page, Asset, StyleSheet, Missing };

struct TJournalFile {
  std::string URL;
  std::string Path;  // relative to the server's folder, "/"-separated
  long long Size = 0;
  bool operator==(const TJournalFile&) const = default;
};

struct TJournalQueued {
  int Kind = 0;  // the engine's queue kind
  std::string URL;
  bool operator==(const TJournalQueued&) const = default;
};

struct TJournalReference {
  std::string Tag;
  std::string Saved;
  std::string Fetched;
  bool operator==(const TJournalReference&) const = default;
};

struct TJournalStep {
  TJournalKind Kind = TJournalKind::Page;
  TJournalFile File;  // Path and Size are empty for a missing asset
  std::vector<TJournalFile> Found;
  std::vector<TJournalQueued> Queued;
  std::optional<int> LastPage;
  std::vector<TJournalReference> References;
  bool operator==(const TJournalStep&) const = default;
};

inline TJournalStep JournalStep(TJournalKind kind, TJournalFile file) {
  TJournalStep step;
  step.Kind = kind;
  step.File = std::move(file);
  return step;
}

struct TVillageJournal {
  int Format = VillageJournalFormat;
  std::string ServerID;
  std::string VillageURL;
  int LastDay = 0;
  std::vector<TJournalStep> Steps;
  bool operator==(const TVillageJournal&) const = default;
};

std::string JournalToJSON(const TVillageJournal& journal);
// Nothing when the text is no journal of this format.
std::optional<TVillageJournal> JournalFromJSON(const std::string& json);

// The folder that holds the style sheets a journal keeps, with its trailing "/".
std::string JournalSheetFolder(const std::string& villageFolder);
// Writes the journal into villageFolder (ending with "/") through a temporary file; throws
// Exception.
void WriteVillageJournal(const std::string& villageFolder, const TVillageJournal& journal);
// The folder's journal; nothing when it has none or one that cannot be read.
std::optional<TVillageJournal> ReadVillageJournal(const std::string& villageFolder);
// The journal, a temporary file a kill left of it, and its sheet folder are removed.
void RemoveVillageJournal(const std::string& villageFolder);
// Whether every file the journal names lies below serverFolder with the size it records.
bool JournalFilesPresent(const std::string& serverFolder, const TVillageJournal& journal);
