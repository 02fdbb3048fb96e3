// The offline check of a saved village: every reference of its saved pages and style
// sheets that is relative (has no scheme) must lead to a saved file. Reads files only and
// makes no request. Paths and texts are CP932; folders end with "/"; positions are 1-based.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One reference of a saved file to another, where it stands in the file's text.
struct TFileReference {
  std::string Tag;        // "a", "img", "link", "script", "form", or "style" for a url()/@import
  std::string Attribute;  // "href", "src", "action", "url" or "@import"
  int Position = 0;       // of the value's first character, as written in the file
  int Length = 0;         // of the value as written
  // What the value means: as written, but with the escapes of a url() or @import resolved
  // and, in a style attribute, the character references decoded first.
  std::string Value;
  bool InStyleAttribute = false;
};

// The references of a page, in document order: a href, img src, link href, script src,
// form action, and the url() and @import of its style elements and style attributes (whose
// character references are decoded before their CSS is read). The
// elements are found as the rest of the program finds them (an open tag beginning with
// "<" and the tag name, an attribute value in double quotes).
std::vector<TFileReference> PageReferences(const std::string& html);
// The url() and @import references of a style sheet.
std::vector<TFileReference> StyleSheetReferences(const std::string& css);

// True when a reference of a file in `folder` is relative and leads to no saved file: it
// has no scheme, and it is empty or its path (query and fragment dropped) names no file.
// A fragment alone leads to the file itself.
bool IsDeadReference(const std::string& folder, const std::string& value);
// The file that a relative reference of a file in `folder` leads to, as a browser finds it
// offline: "/" and "\\" both separate segments, the dot segments (also those spelled with
// "%2e") are applied and ".." stops at the root, then each segment is percent-decoded
// (BrowserFileName). Empty for the file itself; nothing when the browser reaches no file.
std::optional<std::string> ReferenceTarget(const std::string& folder, const std::string& value);
// The text that puts value in the place of ref in its file: escaped for CSS in a url() or
// @import, and with character references in a style attribute.
std::string WrittenReference(const TFileReference& ref, const std::string& value);

struct TDeadReference {
  std::string File;  // the saved file that holds the reference
  TFileReference Reference;
};

struct TVillageCheck {
  int Pages = 0;    // pages read
  int Checked = 0;  // relative references looked at
  std::vector<TDeadReference> Dead;
};

// Checks the village saved in villageFolder: its pages (the ".html" files of that folder,
// by name) and the style sheets that they and those sheets' @imports name, each once.
// progress, when given, is called every few thousand references; what it throws leaves.
TVillageCheck CheckVillage(const std::string& villageFolder,
                           const std::function<void()>& progress = {});

// "<file>: <reference>" with the file relative to villageFolder when it lies below its
// parent, as a user finds it in the saved tree.
std::string DeadReferenceLine(const TDeadReference& dead, const std::string& villageFolder);
// "N 件の参照のうち M 件は保存されたファイルを指していません。"
std::string CheckSummaryLine(const TVillageCheck& check);
