#include "web/StyleSheetScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "value" for a url(), "@value" for an @import, in document order.
std::vector<std::string> Found(const std::string& css) {
  std::vector<std::string> found;
  for (const TStyleSheetReference& ref : FindStyleSheetReferences(css)) {
    // The value stands where the scan says it does, so it can be replaced in place.
    EXPECT_EQ(css.substr(ref.Position - 1, ref.Length), ref.Value) << css;
    found.push_back((ref.Import ? "@" : "") + ref.Value);
  }
  return found;
}

TEST(StyleSheetScan, FindsEveryFormOfUrlAndImport) {
  const struct {
    const char* CSS;
    std::vector<std::string> Expected;
  } cases[] = {
      {"a{background:url(img/a.png)}", {"img/a.png"}},
      {"a{background:url( 'img/b.png' )}", {"img/b.png"}},
      {"a{background:URL(\"../c d.png\")}", {"../c d.png"}},
      {"a{background:url(  spaced.png  )}", {"spaced.png"}},
      {"a{b:url(x.png),url(/y.png)}", {"x.png", "/y.png"}},
      {"a{b:url(data:image/png;base64,AAAA)}", {"data:image/png;base64,AAAA"}},
      {"@import \"b.css\";\n@import 'c.css' screen;@import url(d.css);",
       {"@b.css", "@c.css", "@d.css"}},
      {"@IMPORT url(\"e.css\");", {"@e.css"}},
      // Comments and strings name nothing; a word that merely ends in "url" is no url().
      {"/* url(no.png) @import 'no.css'; */a{content:\"url(no.png)\";b:myurl(no.png)}", {}},
      {"a{b:url(\"esc\\\"aped.png\")}", {"esc\\\"aped.png"}},
      // What is never closed names nothing.
      {"a{b:url(open.png", {}},
      {"a{b:url('open.png)}", {}},
      {"/* open comment url(a.png)", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.CSS), c.Expected) << c.CSS;
}

}  // namespace
