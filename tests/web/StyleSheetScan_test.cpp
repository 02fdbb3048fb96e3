#include "web/StyleSheetScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "value" for a url(), "@value" for an @import, in document order.
std::vector<std::string> Found(const std::string& css) {
  std::vector<std::string> found;
  for (const TStyleSheetReference& ref : FindStyleSheetReferences(css)) {
    // The value stands where the scan says it does, so it can be replaced in place; an
    // escaped one is checked below.
    if (css.substr(ref.Position - 1, ref.Length).find('\\') == std::string::npos) {
      EXPECT_EQ(css.substr(ref.Position - 1, ref.Length), ref.Value) << css;
    }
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
      {"a{b:url(\"esc\\\"aped.png\")}", {"esc\"aped.png"}},
      // What is never closed names nothing.
      {"a{b:url(open.png", {}},
      {"a{b:url('open.png)}", {}},
      {"/* open comment url(a.png)", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.CSS), c.Expected) << c.CSS;
}

TEST(StyleSheetScan, ResolvesEscapesAsABrowserReadsThem) {
  const struct {
    const char* CSS;
    const char* Written;  // the value where it stands
    const char* Meant;
  } cases[] = {
      {"a{b:url(img/sp\\ ace.png)}", "img/sp\\ ace.png", "img/sp ace.png"},
      {"a{b:url(img/\\28 x\\29.png)}", "img/\\28 x\\29.png", "img/(x).png"},
      {"a{b:url('a\\'b.png')}", "a\\'b.png", "a'b.png"},
      // Six hex digits at most; one blank (CR LF counts as one) ends the escape.
      {"a{b:url(\\000041BC.png)}", "\\000041BC.png", "ABC.png"},
      {"a{b:url(\"\\41\r\n B.png\")}", "\\41\r\n B.png", "A B.png"},
      // An escaped line break continues a string.
      {"a{b:url(\"long\\\nname.png\")}", "long\\\nname.png", "longname.png"},
      // CP932 characters: ア as its code point, and ソ (0x83 0x5C), whose second byte is no
      // escape, so it ends neither the value nor a string.
      {"a{b:url(\\30A2.png)}", "\\30A2.png", "\x83\x41.png"},
      {"a{b:url(img/\x83\x5C.png)}", "img/\x83\x5C.png", "img/\x83\x5C.png"},
      {"a{b:url(\"img/\x83\x5C\")}", "img/\x83\x5C", "img/\x83\x5C"},
      // A character that CP932 lacks goes into the URL as its UTF-8, as a browser sends it.
      {"a{b:url(\\20AC.png)}", "\\20AC.png", "%E2%82%AC.png"},
      {"@import '\\62.css';", "\\62.css", "b.css"},
  };
  for (const auto& c : cases) {
    const std::vector<TStyleSheetReference> refs = FindStyleSheetReferences(c.CSS);
    ASSERT_EQ(refs.size(), 1u) << c.CSS;
    EXPECT_EQ(std::string(c.CSS).substr(refs[0].Position - 1, refs[0].Length), c.Written) << c.CSS;
    EXPECT_EQ(refs[0].Value, c.Meant) << c.CSS;
  }
}

TEST(StyleSheetScan, AnEscapedValueReadsBackAsItself) {
  for (const std::string value :
       {"img/a b.png", "a(1)'2'\"3\".png", "tab\there", "back\\slash", "\x83\x5C\x83\x41"}) {
    const std::string escaped = EscapeStyleSheetValue(value);
    for (const std::string& css : {"a{b:url(" + escaped + ")}", "a{b:url('" + escaped + "')}",
                                   "a{b:url(\"" + escaped + "\")}"}) {
      const std::vector<TStyleSheetReference> refs = FindStyleSheetReferences(css);
      ASSERT_EQ(refs.size(), 1u) << css;
      EXPECT_EQ(refs[0].Value, value) << css;
    }
  }
}

}  // namespace
