#pragma once
// What a job does beyond the plain archive when the settings ask for a complete one: the
// images and imports that style sheets and a page's own styles name, the references that
// lead to no saved file turned into the server's addresses when the job completes, and the
// assets that the server did not have. One object for the job that runs; texts are CP932.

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

class TArchiveCompletion {
 public:
  // A page saved at path, fetched from pageURL: the references of the text as fetched and
  // as saved, in the same order, tell what each rewritten value meant.
  void PageSaved(const std::string& path, const std::string& pageURL, const std::string& fetched,
                 const std::string& saved);
  // The style sheet fetched from url lies saved at path: the first time in this job, its
  // server-absolute references are rewritten to relative ones (through a temporary file)
  // and the queue entries of its images and imports are returned. Throws Exception when the
  // file cannot be written.
  std::vector<TQueueEntry> StyleSheetSaved(const std::string& path, const std::string& url,
                                           const TIsSaved& isSaved);
  // An asset answered 404 or 410.
  void AssetMissing(const std::string& url);

  // The job has completed: every reference of its saved pages and style sheets that leads
  // to no saved file becomes the server's address that it meant, each file rewritten under
  // a temporary name; then the village is checked. Returns the log lines: the check's dead
  // references and summary, then the assets that the server did not have. Throws Exception
  // when a file cannot be written.
  std::vector<std::string> Finish();

 private:
  struct TPage {
    std::string URL;
    // The value as fetched of every value that the rewriting changed, by tag and value as
    // saved, in document order.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> Fetched;
  };

  std::string FVillageFolder;
  std::map<std::string, TPage> FPages;         // by path
  std::map<std::string, std::string> FSheets;  // URL by path
  std::vector<std::string> FMissing;
};
