/*
 * Pins down how a link found in a page becomes an absolute URL, how a scheme is told from a path,
 * and how a query splits into parameters. The resolver is driven by a table of references against
 * one base, then by a base that has no path. Resolving leaves "&amp;" as written, while the query
 * splitter takes it as a separator.
 */
#include "web/URLReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(URLReference, ResolvesAgainstThePagesOwnURL) {
  // Both the file name and the query matter: "dir/" replaces the two, "?..." replaces only the
  // query, and "#m5" or an empty reference keeps both.
  const std::string page = "http://h:8/kvr/sow.cgi?vid=1&turn=2";
  const struct {
    const char* Reference;
    const char* Expected;
  } cases[] = {
      {"./sow.cgi?", "http://h:8/kvr/sow.cgi?"},
      {"./sow.cgi?vid=1&amp;turn=2&amp;mode=human",
       "http://h:8/kvr/sow.cgi?vid=1&amp;turn=2&amp;mode=human"},
      {"?vid=1&amp;cmd=vinfo", "http://h:8/kvr/sow.cgi?vid=1&amp;cmd=vinfo"},
      {"#m5", "http://h:8/kvr/sow.cgi?vid=1&turn=2#m5"},
      {"", "http://h:8/kvr/sow.cgi?vid=1&turn=2"},
      {"../doc/favicon.ico", "http://h:8/doc/favicon.ico"},
      {"../../../x.png", "http://h:8/x.png"},
      {"img/./a/../b.png", "http://h:8/kvr/img/b.png"},
      {"/doc/img/x.png", "http://h:8/doc/img/x.png"},
      {"//other.test/y.png", "http://other.test/y.png"},
      {"https://other.test/z", "https://other.test/z"},
      {"data:image/png;base64,AA", "data:image/png;base64,AA"},
      {"dir/", "http://h:8/kvr/dir/"},
      {"..", "http://h:8/"},
      // Dots spelled with "%2e" are dots to a browser; other escapes stay as written.
      {"img/%2e%2E/x%20y.png", "http://h:8/kvr/x%20y.png"},
      {"%2e/.%2e/%2e./a.png", "http://h:8/a.png"},
      {"img/%2e%2e%2e/a%2F..%2Fb.png", "http://h:8/kvr/img/%2e%2e%2e/a%2F..%2Fb.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveReference(page, c.Reference), c.Expected) << c.Reference;
  // A base without a path resolves as its root.
  EXPECT_EQ(ResolveReference("http://h", "a.png"), "http://h/a.png");
  // The root slash has to be supplied here too, or the query would run on from the host.
  EXPECT_EQ(ResolveReference("http://h", "?q"), "http://h/?q");
}

TEST(URLReference, TellsSchemesFromPaths) {
  for (const char* reference :
       {"http://h/", "data:x", "mailto:a@b", "javascript:void(0)", "a+b.c-d:x"})
    EXPECT_TRUE(HasURLScheme(reference)) << reference;
  // A colon counts only after a leading letter and before any slash, "?" or "#".
  for (const char* reference :
       {"", "./a:b", "a/b:c", "?x=http://h", "#a:b", "1a:b", "//h/x", "/x:y"})
    EXPECT_FALSE(HasURLScheme(reference)) << reference;
}

TEST(URLReference, ReadsAQueryWithBothSeparators) {
  // "&amp;" must go as a whole; splitting at its "&" alone would leave "amp;turn=1".
  const TNVKHashedStringList query =
      SplitQueryBothSeparators("vid=1&amp;turn=1&logid=TS00004&move=prev");
  EXPECT_EQ(query.Strings(),
            (std::vector<std::string>{"vid=1", "turn=1", "logid=TS00004", "move=prev"}));
  EXPECT_EQ(query.ParamValue("turn"), "1");
  // An empty query gives one empty string, not an empty list.
  EXPECT_EQ(SplitQueryBothSeparators("").Strings(), std::vector<std::string>{""});
}

}  // namespace
