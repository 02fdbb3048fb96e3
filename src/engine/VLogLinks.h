#pragma once
// The links of a village page: the last day and page that they name, and their rewriting
// for the saved copy. Texts are CP932 byte strings.

#include <string>

// One less than the largest day number among the hrefs of the a tags, or -2 when none names
// a day. Throws EConvertError for a day number that is not an integer.
int FindLastTurn(const std::string& text);
// The last page number above 1 among the hrefs of the a tags, in document order, or 0.
// Throws EConvertError for a page number that is not an integer.
int FindLastPage(const std::string& text);
// Every relative link of the a tags pointed at the local name of the village page it names
// (empty when it names none); a link with "://" is kept.
std::string RewriteVLogLinks(const std::string& text);
// The links of a page of village vid fetched from pageURL for a complete archive: as
// RewriteVLogLinks with the query read at both separators, the closing day's links
// (lastTurn + 1) leading to the end page and every other link (another village's, a
// viewpoint's, and one that moves within a view but names no day, among them) to the
// server's address; links with a scheme or a fragment alone stay.
std::string CompleteVLogLinks(const std::string& text, const std::string& pageURL, int lastTurn,
                              int vid);
// The attrName values of the tagName tags (only those that hold filter, when not empty) one
// folder deeper: "./" becomes "../", a leading "../" gets one more.
std::string FixAssetPathDepth(const std::string& tagName, const std::string& text,
                              const std::string& attrName, const std::string& filter);
