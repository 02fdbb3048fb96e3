/*
 * Pins down, through tables of input and expected output, how URLs are split, rebuilt and
 * normalized, how query strings become name and value lines, how paths are cut at separators, and
 * how tags and attributes are located in HTML text. The URL tests pass a text through SetURL into
 * separate elements and back through Compose, Normalize or BaseDirectory, checking in several
 * places the Value that the TURLString object keeps between calls. The HTML searches report
 * 1-based positions, with 0 for no match, and the last test chains them the way a caller scans a
 * page.
 */
#include "web/NVKWebUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  std::string url;
  // Holds the fields without their separators, except that Protocol keeps its "://". Port is text
  // and can be anything behind the first ":", as in "a:b:c", which gives host "a" and port "b:c".
  TURLElements parts;  // Protocol, Host, Port, Path, Query, Fragment
  std::string built;
};

TEST(URLString, SplitsAndBuilds) {
  const SplitCase cases[] = {
      {"s://h:8080/a/b.cgi?vid=1#top",
       {"s://", "h", "8080", "a/b.cgi", "vid=1", "top"},
       "s://h:8080/a/b.cgi?vid=1#top"},
      {"h/a", {"", "h", "", "a", "", ""}, "h/a"},
      {"/a/b", {"", "", "", "a/b", "", ""}, "/a/b"},
      {"s://h?x=1", {"s://", "h", "", "", "x=1", ""}, "s://h/?x=1"},
      {"a.cgi?x=1", {"", "a.cgi", "", "", "x=1", ""}, "a.cgi/?x=1"},
      {"s://h#f", {"s://", "h", "", "", "", "f"}, "s://h/#f"},
      {"s://h", {"s://", "h", "", "", "", ""}, "s://h/"},
      // "/" ends the host before any "?" or "#".
      {"s://h?a=b/c", {"s://", "h?a=b", "", "c", "", ""}, "s://h?a=b/c"},
      {"s://h#a/c", {"s://", "h#a", "", "c", "", ""}, "s://h#a/c"},
      // The first "://" anywhere in the text counts.
      {"x?u=s://y/z", {"x?u=s://", "y", "", "z", "", ""}, "x?u=s://y/z"},
      {"a:b:c", {"", "a", "b:c", "", "", ""}, "a:b:c/"},
      // "?" is looked for before "#", even behind it.
      {"s://h/p#q?r", {"s://", "h", "", "p#q", "r", ""}, "s://h/p#q?r"},
      {"s://h/p?q#f?g", {"s://", "h", "", "p", "q", "f?g"}, "s://h/p?q#f?g"},
      {"s://h/?#", {"s://", "h", "", "", "", ""}, "s://h/"},
      {"s://", {"s://", "", "", "", "", ""}, "s:///"},
      {"", {"", "", "", "", "", ""}, "/"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.url);
    TURLString url;
    TURLElements e = url.SetURL(c.url);
    // Must be checked before Compose runs: SetURL stores the text as given, and Compose then
    // overwrites Value with the rebuilt URL.
    EXPECT_EQ(url.Value, c.url);
    EXPECT_EQ(e.Protocol, c.parts.Protocol);
    EXPECT_EQ(e.Host, c.parts.Host);
    EXPECT_EQ(e.Port, c.parts.Port);
    EXPECT_EQ(e.Path, c.parts.Path);
    EXPECT_EQ(e.Query, c.parts.Query);
    EXPECT_EQ(e.Fragment, c.parts.Fragment);
    EXPECT_EQ(url.Compose(e), c.built);
    EXPECT_EQ(url.Value, c.built);
  }
}

// The URL fills all six fields, so any field that survived Clear would show up beside the lone "/"
// that Compose writes for empty elements.
TEST(URLString, ClearEmptiesEveryField) {
  TURLElements e = TURLString().SetURL("s://h:1/p?q#f");
  e.Clear();
  EXPECT_EQ(TURLString().Compose(e), "/");
}

// A ".." removes the segment before it and stays when none is left: in "a/../../b" the first one
// takes "a" and the second remains, giving "../b". A leading "/" is dropped, while a trailing one
// is kept, so "d/../" ends as "/" but "a/.." as an empty path.
TEST(URLString, NormalizesPaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"a/./b", "a/b"},     {"a//b", "a/b"},  {"a/../b", "b"},
      {"a/b/../../c", "c"}, {"../a", "../a"}, {"a/../../b", "../b"},
      {"a/", "a/"},         {"a/..", ""},     {"/robots.txt", "robots.txt"},
      {"d/../", "/"},       {"./", "/"},      {"", ""},
  };
  for (const auto& [path, normalized] : cases)
    EXPECT_EQ(TURLString::NormalizePath(path), normalized) << path;
}

TEST(URLString, NormalizesUrls) {
  const std::pair<std::string, std::string> cases[] = {
      {"h/a", "http://h/a"},
      {"s://h/a/./b", "s://h/a/b"},
      {"a.cgi?x=1", "http://a.cgi/?x=1"},
      {"s://h/d/../", "s://h//"},
      // Case and default port are kept as they are.
      {"HTTP://H:80/A/../B?V=1#F", "HTTP://H:80/B?V=1#F"},
      {"", "http:///"},
  };
  for (const auto& [text, normalized] : cases) {
    TURLString url;
    EXPECT_EQ(url.NormalizeText(text), normalized) << text;
    EXPECT_EQ(url.Value, normalized) << text;
  }
}

TEST(URLString, RobotsUrlFromVillageUrl) {
  TURLString url;
  TURLElements e = url.SetURL("s://h:81/kvr/sow.cgi?vid=3#f");
  // The leading "/" does not double the separator behind the host, because normalizing the path
  // strips it. Query and fragment have to be cleared by hand, since Normalize would carry them
  // over; the port stays.
  e.Path = "/robots.txt";
  e.Query.clear();
  e.Fragment.clear();
  EXPECT_EQ(url.Normalize(e), "s://h:81/robots.txt");
}

// The path is normalized before its last segment is cut off: "a/b/../c.cgi" becomes "a/c.cgi" and
// then "a/". A path that already ends in "/" loses nothing.
TEST(URLString, BaseDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"s://h/a/b.cgi?vid=1#f", "s://h/a/"}, {"s://h/b.cgi", "s://h/"}, {"s://h/a/", "s://h/a/"},
      {"s://h/a/b/../c.cgi", "s://h/a/"},    {"h?x=1", "http://h/"},    {"", "http:///"},
  };
  for (const auto& [text, base] : cases) {
    TURLString url;
    TURLElements e = url.SetURL(text);
    EXPECT_EQ(url.BaseDirectory(e), base) << text;
  }
}

struct QueryCase {
  std::string query;
  // Selects the one separator that counts: "&amp;" when true, a bare "&" when false. The other
  // form is left inside the lines, so "a=1&amp;b=2" split at "&" yields "amp;b=2".
  bool ampEntity;
  std::vector<std::string> lines;
};

// Empty pieces are kept, so n separators give n + 1 lines and an empty query gives one empty line.
// Percent escapes and "+" are not decoded.
TEST(URLString, SplitsQueries) {
  const QueryCase cases[] = {
      {"a=1&amp;b=2", true, {"a=1", "b=2"}},
      {"a=1&amp;b=2", false, {"a=1", "amp;b=2"}},
      {"a=1&b=2", true, {"a=1&b=2"}},
      {"a=1&amp;", true, {"a=1", ""}},
      {"&&x", false, {"", "", "x"}},
      {"%41=+", false, {"%41=+"}},
      {"", true, {""}},
      {"", false, {""}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query + (c.ampEntity ? " (&amp;)" : " (&)"));
    TURLElements e;
    e.Query = c.query;
    EXPECT_THAT(TURLString::SplitQuery(e, c.ampEntity).Strings(), ElementsAreArray(c.lines));
  }
}

// Names compare without regard to case and must match whole, and the value is all that follows the
// first "=". Among duplicates the last line that has an "=" wins: "t=1&t=2" gives "2", but "x=1&x"
// still gives "1". An empty result therefore does not tell a missing name from an empty value.
TEST(HashedStringList, ParamValue) {
  const struct {
    std::string query;
    std::string name;
    std::string value;
  } cases[] = {
      {"TURN=3", "turn", "3"},   {"turn=3", "TURN", "3"}, {"t=1&t=2", "t", "2"},
      {"T=1&x=0&t=2", "t", "2"}, {"a=b=c", "a", "b=c"},   {"x", "x", ""},
      {"x=1&x", "x", "1"},       {"x=", "x", ""},         {"vid=1", "vi", ""},
      {"vid=1", "vid=1", ""},    {"=v", "", "v"},         {"", "", ""},
  };
  for (const auto& c : cases) {
    TURLElements e;
    e.Query = c.query;
    EXPECT_EQ(TURLString::SplitQuery(e, false).ParamValue(c.name), c.value)
        << c.query << " / " << c.name;
  }
}

TEST(WebUtils, PathSeparatorsAreTheSlashesThatStandAsCharacters) {
  // 0x95 0x5C (表) and 0x83 0x5C (ソ) are double-byte characters whose second byte is "\\".
  const struct {
    const char* Text;
    std::vector<std::string> Segments;
    const char* Backslashed;
    const char* Slashed;
  } cases[] = {
      {"", {""}, "", ""},
      {"a/b\\c", {"a", "b", "c"}, "a\\b\\c", "a/b/c"},
      {"/a\\", {"", "a", ""}, "\\a\\", "/a/"},
      {"\x95\x5C/a\\b", {"\x95\x5C", "a", "b"}, "\x95\x5C\\a\\b", "\x95\x5C/a/b"},
      {"img\\\x83\x5C.png", {"img", "\x83\x5C.png"}, "img\\\x83\x5C.png", "img/\x83\x5C.png"},
      {"\x83/x", {"\x83", "x"}, "\x83\\x", "\x83/x"},       // no character ends in "/"
      {"a\xB1\\b", {"a\xB1", "b"}, "a\xB1\\b", "a\xB1/b"},  // a one-byte kana
      {"a\x95", {"a\x95"}, "a\x95", "a\x95"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SplitPathSegments(c.Text), c.Segments);
    EXPECT_EQ(SlashToBackslash(c.Text), c.Backslashed);
    EXPECT_EQ(BackslashToSlash(c.Text), c.Slashed);
  }
}

struct ElementCase {
  std::string tag;
  bool withCloseTag;
  std::string text;
  // Counts from 1. A start below 1 or behind the end of the text finds nothing.
  int startPos;
  int position;
  // Counts one character behind the ">" when no closing tag is asked for, even if the text ends
  // there: the 12 characters of <a href="x"> give 13. With a closing tag it runs through the first
  // "</tag" plus one character, normally its ">".
  int length;
  std::string found;
  std::string inner;
};

TEST(FindHTMLElement, PositionsLengthsAndTexts) {
  const ElementCase cases[] = {
      // The tag and the character after it.
      {"a", false, " <a href=\"x\">y", 1, 2, 13, "<a href=\"x\">y", ""},
      {"a", false, " <a href=\"x\">", 1, 2, 13, "<a href=\"x\">", ""},
      {"h2", true, "<h2 class=\"t\">Title</h2>rest", 1, 1, 24, "<h2 class=\"t\">Title</h2>",
       "Title"},
      // No ">" at all: the content runs from the start of the text.
      {"h2", true, "xx<h2 abc</h2", 1, 3, 12, "<h2 abc</h2", "xx<h2 abc"},
      // The opening tag's ">" lies behind the closing text.
      {"h2", true, "<h2</h2>", 1, 1, 8, "<h2</h2>", ""},
      {"h2", true, "<h2></h2>", 1, 1, 9, "<h2></h2>", ""},
      // Names match as a prefix, and nested elements are not paired.
      {"a", false, "<abbr>x</abbr>", 1, 1, 7, "<abbr>x", ""},
      {"h2", true, "<h2>a<h2>b</h2>c</h2>", 1, 1, 15, "<h2>a<h2>b</h2>", "a<h2>b"},
      {"a", false, "<a><a>", 2, 4, 4, "<a>", ""},
      {"a", false, "<a><a>", 4, 4, 4, "<a>", ""},
      {"", false, "x<y>", 1, 2, 4, "<y>", ""},
      // Not found.
      {"A", false, "<a>x", 1, 0, 0, "", ""},
      {"a", false, "<A>x", 1, 0, 0, "", ""},
      {"a", false, "<a>x", 0, 0, 0, "", ""},
      {"a", false, "<a>x", -5, 0, 0, "", ""},
      {"a", false, "<a>x", 5, 0, 0, "", ""},
      {"a", false, "<a>x", 1000, 0, 0, "", ""},
      {"a", false, "<a href", 1, 0, 0, "", ""},
      {"a", false, "<a", 1, 0, 0, "", ""},
      {"h2", true, "<h2>x<h2>y", 1, 0, 0, "", ""},
      {"a", false, "", 1, 0, 0, "", ""},
      {"a", true, "", 1, 0, 0, "", ""},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.tag + (c.withCloseTag ? " closed in " : " in ") + c.text + " from " +
                 std::to_string(c.startPos));
    // Stale values in all four fields show that a search without a match resets the whole element
    // instead of leaving it untouched.
    THTMLElement element{7, 7, "old", "old"};
    FindHTMLElement(c.tag, c.withCloseTag, c.text, c.startPos, element);
    EXPECT_EQ(element.Position, c.position);
    EXPECT_EQ(element.Length, c.length);
    EXPECT_EQ(element.Text, c.found);
    EXPECT_EQ(element.InnerText, c.inner);
  }
}

// Position is that of the value's first character, behind the opening quote. An empty value and a
// missing attribute both have Length 0; only Position, 10 against 0 here, tells them apart. The
// name matches as a suffix too, so "data-href" answers for "href", and only double quotes directly
// behind the "=" are accepted.
TEST(FindHTMLAttribute, PositionsLengthsAndTexts) {
  const struct {
    std::string attr;
    std::string text;
    int position;
    int length;
    std::string found;
  } cases[] = {
      {"href", "<a href=\"x.html\">", 10, 6, "x.html"},
      {"href", "<a href=\"\">", 10, 0, ""},
      {"href", "<a data-href=\"d\" href=\"h\">", 15, 1, "d"},
      {"href", "<a href=\"1\" href=\"2\">", 10, 1, "1"},
      // Not found.
      {"href", "<a HREF=\"x\">", 0, 0, ""},
      {"href", "<a href='x'>", 0, 0, ""},
      {"href", "<a href=x>", 0, 0, ""},
      {"href", "<a href = \"x\">", 0, 0, ""},
      {"href", "<a href=\"x>", 0, 0, ""},
      {"href", "<a href=\"", 0, 0, ""},
      {"href", "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr + " in " + c.text);
    THTMLElement element{7, 7, "old", "old"};
    FindHTMLAttribute(c.attr, c.text, element);
    EXPECT_EQ(element.Position, c.position);
    EXPECT_EQ(element.Length, c.length);
    EXPECT_EQ(element.Text, c.found);
    EXPECT_EQ(element.InnerText, "");
  }
}

// A caller's walk: each search starts one past the previous "<", and an
// attribute's place in the page is the element's Position + its Position - 1.
TEST(FindHTMLElement, WalkFindsEveryOpeningAndPlacesValuesInThePage) {
  const std::string page =
      "<p><a href=\"1.html\">one</a><abbr title=\"t\">x</abbr>"
      "<a href=\"\">e</a><a name=\"n\">z</a>";
  std::vector<std::string> texts;
  std::vector<std::string> values;
  THTMLElement element;
  FindHTMLElement("a", false, page, 1, element);
  // A failed search sets Length to 0, which ends the walk.
  while (element.Length > 0) {
    texts.push_back(element.Text);
    THTMLElement attr;
    FindHTMLAttribute("href", element.Text, attr);
    if (attr.Length > 0) {
      // Both positions count from 1 and substr from 0, hence the 2: the first link starts at 4 and
      // its value at 10 within it, so the value lies at offset 12 of the page.
      values.push_back(page.substr(element.Position + attr.Position - 2, attr.Length));
    }
    // Stepping one past the "<" keeps the same tag from being found again, yet skips no later one.
    // The start is computed before the call overwrites element.
    FindHTMLElement("a", false, page, element.Position + 1, element);
  }
  EXPECT_THAT(texts, ElementsAreArray({"<a href=\"1.html\">o", "<abbr title=\"t\">x",
                                       "<a href=\"\">e", "<a name=\"n\">z"}));
  // The link with an empty href is missing here because its Length is 0, and neither the abbr tag,
  // found by its prefix, nor the named anchor has an href.
  EXPECT_THAT(values, ElementsAreArray({"1.html"}));
}

}  // namespace
