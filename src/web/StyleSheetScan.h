// The references of a style sheet: every url(...), quoted or not, and every @import, found
// by a plain scan that passes over comments and strings. Texts are CP932 byte strings;
// positions are 1-based.
#pragma once

#include <string>
#include <vector>

struct TStyleSheetReference {
  int Position = 0;  // of the value's first character in the scanned text
  int Length = 0;    // of the value as written, without its quotes
  std::string Value;
  bool Import = false;  // named by @import: a style sheet, not an image or a font
};

// In document order. Blanks around an unquoted url() value are not part of it; a url( or
// a string without its end names nothing.
std::vector<TStyleSheetReference> FindStyleSheetReferences(const std::string& css);
