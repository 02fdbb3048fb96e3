#pragma once
// What a job does beyond the plain archive when the settings ask for a complete one: the
// images and imports that style sheets and a page's own styles name, the references that
// lead to no saved file turned into the server's addresses when the job completes, and the
// assets that the server did not have. Style sheets are shared by the villages of a server,
// so one is written once, in its final form, and never rewritten by a later job. One object
// for the job that runs; texts are CP932.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/VillageCheck.h"
#include "archive/VillageJournal.h"
#include "engine/JobPlan.h"

using TIsSaved = std::function<bool(const std::string& url)>;

// The absolute address that a url() or @import value of a file at fileURL names, when it is
// to be fetched: relative, or absolute on the file's own server; empty for a data: URL, a
// fragment, another server's address or an empty value.
std::string StyleAssetURL(const std::string& fileURL, const std::string& value);

// Queue entries for the references of a file at fileURL (a style sheet for an @import, an
// image for a url()), each address once and no image that isSaved knows.
std::vector<TQueueEntry> StyleAssets(const std::vector<TFileReference>& refs,
                                     const std::string& fileURL, const TIsSaved& isSaved);
// The same for the style elements and attributes of a page whose base is baseURL.
std::vector<TQueueEntry> PageStyleAssets(const std::string& html, const std::string& baseURL,
                                         const TIsSaved& isSaved);

// A page's own style elements and attributes with every reference to be fetched (resolved
// against the page's base, baseURL) rewritten to the relative path from the village folder,
// whose URL is villageURL ("http://h/kvr/5/"), to where the asset is saved.
std::string LocalPageStyleReferences(const std::string& html, const std::string& baseURL,
                                     const std::string& villageURL);

class TArchiveCompletion {
 public:
  // A rewritten reference of a page: the values as fetched, by tag and value as saved, in
  // document order.
  using TFetchedValues = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

  TArchiveCompletion() = default;
  TArchiveCompletion(const TArchiveCompletion&) = delete;
  TArchiveCompletion& operator=(const TArchiveCompletion&) = delete;

  // A new job, or the job has stopped: what the last one held is forgotten. The held sheets
  // themselves belong to the job's journal, which a later job of the village takes up.
  void Reset();
  // A new style sheet of a file of serverFolder waits for its final form below heldFolder
  // (both ending with "/").
  void SetHeldFolder(const std::string& serverFolder, const std::string& heldFolder);
  // Where the style sheet with the final path waits: its path below the server's folder,
  // below the held folder.
  std::string HeldPath(const std::string& path) const;

  // A page saved at path, fetched from pageURL: the references of the text as fetched and
  // as saved, in the same order, tell what each rewritten value meant.
  void PageSaved(const std::string& path, const std::string& pageURL, const std::string& fetched,
                 const std::string& saved);
  // The same for a page saved by an earlier job of the village, with what that job recorded.
  void PageRestored(const std::string& path, const std::string& pageURL,
                    const std::vector<TJournalReference>& references);
  // What PageSaved learned of the page at path, for the job's journal.
  std::vector<TJournalReference> JournalReferences(const std::string& path) const;
  // The style sheet fetched from url lies at HeldPath(path) and gets its final form
  // at path when the job completes. Returns the queue entries of its images and imports.
  std::vector<TQueueEntry> StyleSheetHeld(const std::string& path, const std::string& url,
                                          const TIsSaved& isSaved);
  // A style sheet that was saved before lies at path: another village may rely on its bytes,
  // so it is only read, the first time in this job, for the queue entries it names.
  std::vector<TQueueEntry> StyleSheetFound(const std::string& path, const std::string& url,
                                           const TIsSaved& isSaved);
  // A style sheet that an earlier job of the village fetched from url waits at HeldPath(path).
  void HeldRestored(const std::string& path, const std::string& url) { FHeld.emplace(path, url); }
  // Whether the job meets the style sheet at path for the first time; it is met from now on.
  bool SheetMet(const std::string& path) { return FSheetsSeen.insert(path).second; }
  // Whether a style sheet of this job waits for its final form at path.
  bool IsHeld(const std::string& path) const { return FHeld.contains(path); }
  // An asset answered 404 or 410; the job asks for it no more.
  void AssetMissing(const std::string& url);
  bool IsMissing(const std::string& url) const { return FMissingURLs.contains(url); }

  // The job has completed: each held style sheet is written once under its final name, its
  // server-absolute references made relative and those that lead to no saved file made the
  // server's addresses; then the pages' dead references become the server's addresses,
  // each file written whole under a temporary name first; then the village is checked.
  // Returns the log lines: the check's dead references and summary, then the assets that
  // the server did not have. stopAsked is asked often; when it says so, EDownloadAborted
  // leaves the pass and no file is left half written. written hears each page written anew.
  // Throws Exception when a file cannot be written.
  std::vector<std::string> Finish(const std::function<bool()>& stopAsked,
                                  const std::function<void(const std::string& path)>& written = {});

 private:
  struct TPage {
    std::string URL;
    // The value as fetched of every value that the rewriting changed.
    TFetchedValues Fetched;
  };

  // The queue entries of the sheet read from readFrom, fetched from url, the first time this
  // job meets path.
  std::vector<TQueueEntry> SheetAssets(const std::string& path, const std::string& readFrom,
                                       const std::string& url, const TIsSaved& isSaved);
  void WriteFinalStyleSheet(const std::string& path, const std::string& url,
                            const std::function<void()>& checkStop);
  // Whether the page changed.
  bool WriteFinalPage(const std::string& path, const TPage& page,
                      const std::function<void()>& checkStop);
  // A relative reference of a file in folder that leads to no saved file and to no sheet
  // that the pass writes.
  bool IsDead(const std::string& folder, const std::string& value) const;

  std::string FVillageFolder;
  std::string FServerFolder;
  std::string FHeldFolder;
  std::map<std::string, TPage> FPages;       // by path
  std::set<std::string> FSheetsSeen;         // paths of the sheets read in this job
  std::map<std::string, std::string> FHeld;  // URL by final path
  std::vector<std::string> FMissing;         // in the order the server answered
  std::set<std::string> FMissingURLs;
};
