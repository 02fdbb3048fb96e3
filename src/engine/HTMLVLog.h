#pragma once
// One fetched village page while it is processed, and the walk that rewrites values inside
// the open tags of a page. Texts are CP932 byte strings; positions are 1-based.

#include <functional>
#include <string>
#include <vector>

#include "NVKSysUtils.h"
#include "NVKWebUtils.h"

// Queue tags of the assets that a page or a style sheet names.
inline const std::string ImageQueueTag = "[Image], ";
inline const std::string CSSQueueTag = "[CSS], ";
// The link elements of a page's icons, which a complete archive fetches like its images.
inline const char* const IconLinkFilters[] = {"rel=\"icon\"", "rel=\"shortcut icon\"",
                                              "rel=\"apple-touch-icon\""};

// The end page does not show an ended village: "指定した村はまだ終了していません。".
class ENotEndedVLog : public Exception {
 public:
  ENotEndedVLog();
};

class THTMLVLog {
 public:
  // Where the next image search begins; 0 once the walk has found nothing.
  int FImagePos = 0;
  // The page as fetched, in the server's encoding; the rewriting replaces it.
  std::string FText;

  // Whether FText is the end page of an ended village: "終了" right after the first "<title>".
  bool IsEnded() const;
  // Writes FText with every line ended by CR LF, under a temporary name first and then
  // renamed, so the final name never holds part of a page. Throws Exception.
  void SaveToFile(const std::string& path) const;
  // The src value of the next "<img " from FImagePos on, or empty; moves FImagePos.
  std::string NextImageSrc();
  // Queue lines for the page's images (those for which isSaved gives false), style sheets
  // and scripts, each address made absolute against baseURL.
  std::vector<std::string> GetAssetList(const std::string& baseURL,
                                        const std::function<bool(const std::string& url)>& isSaved);
  // What a complete archive fetches too: the page's icons ("[Image], " lines, made absolute
  // as the style sheets are), then the images and imports that its style elements and
  // attributes name, resolved against baseURL (those that isSaved knows left out).
  std::vector<std::string> GetCompleteAssetList(
      const std::string& baseURL, const std::function<bool(const std::string& url)>& isSaved);
};

// Visits every open tag named tagName, in document order, over a text that the caller
// changes as it goes: each search begins one character after the previous tag's "<" in the
// text as changed so far, exactly as an in-place walk would. Changes are spliced into a new
// text instead of moving the rest of the page at each one, so a walk costs time in
// proportion to the page.
class THTMLRewriteWalk {
 public:
  // text must outlive the walk.
  THTMLRewriteWalk(const std::string& text, const std::string& tagName);

  // The next tag as FindHTMLElement gives it in open-tag mode; false when there is none.
  bool Next(THTMLElement& element);
  // Replaces length characters at position of the current text; position lies after the
  // "<" of the tag that Next gave last.
  void Replace(int position, int length, const std::string& value);
  // The text with every change; the walk is over.
  std::string Finish();

 private:
  size_t Size() const;
  size_t Find(const std::string& pattern, size_t from) const;
  std::string Copy(size_t from, size_t count) const;
  void Extend(size_t end);

  // The current text is FHead followed by FSource from FSourcePos on.
  const std::string& FSource;
  size_t FSourcePos = 0;
  std::string FHead;
  std::string FOpenText;
  size_t FNextStart = 0;
  bool FDone = false;
};
