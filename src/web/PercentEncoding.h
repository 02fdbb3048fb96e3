// The names under which a complete archive saves what a URL path names, and the references
// that lead a browser to them offline. A browser percent-decodes a file: URL's path once into
// the bytes of a (UTF-8) file name; the program's names are CP932 inside and UTF-8 on disk.
#pragma once

#include <optional>
#include <string>

// Every byte as "%" and two upper-case hexadecimal digits.
std::string PercentEscapes(const std::string& bytes);
// The local name of one URL path segment: percent-decoded once into CP932 bytes. A "/", "\\"
// or NUL that stands on its own among them is written as its escape ("%2F", "%5C", "%00"),
// so that a name gains no separator and no end, and so is an escaped byte that forms no CP932
// character ("%FF"); a "\\" that ends a double-byte character is part of it. A "%" without
// two hexadecimal digits stays as written.
std::string DecodePathSegment(const std::string& segment);
// "." or ".." for a segment that a browser reads as one, spelled plainly or with "%2e"
// ("%2e%2E", ".%2e"); empty for any other segment.
std::string DotSegment(const std::string& segment);
// The reference text that leads a browser to the relative local path (CP932, "/" between
// segments): its UTF-8 bytes, each one escaped except letters, digits, "/" and "-._~!$*+,;=@",
// so the text reads the same in an attribute value, a url() and a CSS string.
std::string FileReferencePath(const std::string& localPath);
// A relative reference whose path holds a "%", with that path leading to the decoded local
// names (each segment DecodePathSegment, written by FileReferencePath); its query and fragment
// are kept. Any other reference (no "%", a scheme, a host) is returned as it is.
std::string DecodedNameReference(const std::string& reference);
// The relative reference from the saved folder at URL path folderPath ("kvr/5/") to the
// saved file at URL path filePath ("kvr/img/a%20b.png"), both without their leading "/",
// through the decoded local names: "../img/a%20b.png"; "./" for the folder itself.
std::string RelativeReference(const std::string& folderPath, const std::string& filePath);
// The CP932 name of the file that a browser's file: lookup reaches for one segment of a
// reference's path: the escapes give bytes of the UTF-8 name and the rest is CP932 text, as
// the saved file is read. Nothing when it reaches no file: an escaped "/" (which the browser
// refuses), a NUL, or bytes that are no UTF-8 name that CP932 can hold.
std::optional<std::string> BrowserFileName(const std::string& segment);
