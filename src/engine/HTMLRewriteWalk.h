#pragma once
// The walk that rewrites values inside the open tags of a page. Texts are CP932 byte
// strings; positions are 1-based.

#include <string>

#include "web/NVKWebUtils.h"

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
