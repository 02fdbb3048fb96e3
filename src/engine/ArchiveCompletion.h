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

// The name under which a style sheet that a complete archive fetches waits for its final
// form: its final name with the atomic writer's temporary suffix, so that the next writer of
// that name removes what a killed job left.
std::string HeldStyleSheetPath(const std::string& finalPath);

class TArchiveCompletion {
 public:
  TArchiveCompletion() = default;
  // The held style sheets that were not written are removed.
  ~TArchiveCompletion();
  TArchiveCompletion(const TArchiveCompletion&) = delete;
  TArchiveCompletion& operator=(const TArchiveCompletion&) = delete;

  // A new job, or the job has stopped: what the last one held and did not write is removed.
  void Reset();

  // A page saved at path, fetched from pageURL: the references of the text as fetched and
  // as saved, in the same order, tell what each rewritten value meant.
  void PageSaved(const std::string& path, const std::string& pageURL, const std::string& fetched,
                 const std::string& saved);
  // The style sheet fetched from url lies at HeldStyleSheetPath(path) and gets its final form
  // at path when the job completes. Returns the queue entries of its images and imports.
  std::vector<TQueueEntry> StyleSheetHeld(const std::string& path, const std::string& url,
                                          const TIsSaved& isSaved);
  // A style sheet that was saved before lies at path: another village may rely on its bytes,
  // so it is only read, the first time in this job, for the queue entries it names.
  std::vector<TQueueEntry> StyleSheetFound(const std::string& path, const std::string& url,
                                           const TIsSaved& isSaved);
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
  // leaves the pass and no file is left half written. Throws Exception when a file cannot
  // be written.
  std::vector<std::string> Finish(const std::function<bool()>& stopAsked);

 private:
  struct TPage {
    std::string URL;
    // The value as fetched of every value that the rewriting changed, by tag and value as
    // saved, in document order.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> Fetched;
  };

  // The queue entries of the sheet read from readFrom, fetched from url, the first time this
  // job meets path.
  std::vector<TQueueEntry> SheetAssets(const std::string& path, const std::string& readFrom,
                                       const std::string& url, const TIsSaved& isSaved);
  void WriteFinalStyleSheet(const std::string& path, const std::string& url,
                            const std::function<void()>& checkStop);
  void WriteFinalPage(const std::string& path, const TPage& page,
                      const std::function<void()>& checkStop);
  // A relative reference of a file in folder that leads to no saved file and to no sheet
  // that the pass writes.
  bool IsDead(const std::string& folder, const std::string& value) const;

  std::string FVillageFolder;
  std::map<std::string, TPage> FPages;       // by path
  std::set<std::string> FSheetsSeen;         // paths of the sheets read in this job
  std::map<std::string, std::string> FHeld;  // URL by final path
  std::vector<std::string> FMissing;         // in the order the server answered
  std::set<std::string> FMissingURLs;
};
