// The references of a style sheet: every url(...), quoted or not, and every @import, found
// by a plain scan that passes over comments and strings. Texts are CP932 byte strings, read
// as a browser reads the sheet: a "\\" that ends a double-byte character escapes nothing;
// positions are 1-based.
#pragma once

#include <string>
#include <vector>

struct TStyleSheetReference {
  int Position = 0;  // of the value's first character in the scanned text
  int Length = 0;    // of the value as written, without its quotes
  // The value that it means: its escapes ("\\20 ", "\\)", a "\\" before a line break in a
  // string) resolved. A character that CP932 cannot hold becomes its UTF-8 escaped with "%",
  // as a browser puts it in the URL.
  std::string Value;
  bool Import = false;  // named by @import: a style sheet, not an image or a font
};

// In document order. Blanks around an unquoted url() value are not part of it; a url( or
// a string without its end names nothing.
std::vector<TStyleSheetReference> FindStyleSheetReferences(const std::string& css);

// A value written so that it means itself in a url(), quoted or not, and in a CSS string:
// quotes, parentheses and "\\" escaped with a "\\", blanks and control characters as
// hexadecimal escapes.
std::string EscapeStyleSheetValue(const std::string& value);
