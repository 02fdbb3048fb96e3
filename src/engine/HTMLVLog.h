#pragma once
// One fetched village page while it is processed: the end check, its assets, its title, the
// last day and page its links name, the rewriting for the saved copy, and the save. Texts
// are CP932 byte strings; positions are 1-based.

#include <functional>
#include <string>
#include <vector>

#include "config/NVKSysUtils.h"
#include "engine/JobPlan.h"

class THTMLVLog {
 public:
  // The page as fetched, in the server's encoding.
  explicit THTMLVLog(std::string text = {});

  const std::string& Text() const { return FText; }

  // Whether the page is the end page of an ended village: "終了" right after the first
  // "<title>", with a "</title>" after it.
  bool IsEnded() const;
  // Entries for the page's images (those for which isSaved gives false), style sheets and
  // scripts, each address made absolute against baseURL.
  std::vector<TQueueEntry> GetAssetList(const std::string& baseURL,
                                        const std::function<bool(const std::string& url)>& isSaved);
  // What a complete archive fetches too: the page's icons (images on the page's own server,
  // resolved against baseURL as a url() is), then the images and imports that its style elements
  // and attributes name, resolved against baseURL (the images that isSaved knows left out).
  std::vector<TQueueEntry> GetCompleteAssetList(
      const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved) const;
  // The image walk: RewindImages starts it at the top of the page, NextImageSrc gives the
  // src value of the next "<img " or empty once there is none.
  void RewindImages() { FImagePos = 1; }
  std::string NextImageSrc();
  int ImagePos() const { return FImagePos; }
  // The content of the first h2 element, markup included; empty without one.
  std::string Title() const;
  // The last day and the last page that the links name (VLogLinks.h); throw EConvertError.
  int FindLastTurn() const;
  int FindLastPage() const;
  // Links pointed at the saved pages, and relative asset addresses one folder deeper.
  void RewriteLinks();
  // The same for a complete archive (CompleteVLogLinks) of the page fetched from pageURL,
  // of village vid, with the asset references spelling the decoded names and the icons and
  // the references of the page's own styles leading from the village folder (villageURL,
  // below baseURL) to where they are saved.
  void CompleteLinks(const std::string& pageURL, int lastTurn, int vid, const std::string& baseURL,
                     const std::string& villageURL);
  // Writes the page with every line ended by CR LF, under a temporary name first and then
  // renamed, so the final name never holds part of a page. Throws Exception.
  void SaveToFile(const std::string& path) const;

 private:
  // Where the next image search begins; 0 once the walk has found nothing.
  int FImagePos = 0;
  std::string FText;

  void FixAssetPathDepths();
};
