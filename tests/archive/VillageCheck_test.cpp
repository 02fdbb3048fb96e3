/*
 * Tests how references are taken out of pages and style sheets, and which of them count as dead on
 * disk. The first tests work on strings alone and compare each reference's value, position and
 * re-escaped form. The others build a small archive in a temporary folder, run the check on the
 * village folder T1/kvr/5/ and compare what it reports. References and messages are CP932 bytes
 * while names on disk and the literals here are UTF-8, so the tests convert between the two.
 */
#include "archive/VillageCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestFiles.h"
#include "config/NVKTextCodec.h"

namespace {

// "tag attribute value" of each reference, after checking that it stands where it says.
std::vector<std::string> Listed(const std::string& text, const std::vector<TFileReference>& refs) {
  std::vector<std::string> listed;
  for (const TFileReference& ref : refs) {
    // Position counts from 1, hence the subtraction. Value equals the written text only where
    // nothing is escaped, so this helper suits only texts without character references or CSS
    // escapes.
    EXPECT_EQ(text.substr(ref.Position - 1, ref.Length), ref.Value) << text;
    listed.push_back(ref.Tag + " " + ref.Attribute + " " + ref.Value);
  }
  return listed;
}

TEST(VillageCheck, ListsEveryReferenceOfAPageInDocumentOrder) {
  const std::string html =
      "<link rel=\"icon\" href=\"../i.ico\"><style>\r\nb{background:url('../s.png')}</style>"
      "<a name=\"top\"></a><a href=\"./1_1.html\">1</a><area href=\"\">"
      "<img src=\"../img/a.png\"><script src=\"../js/a.js\"></script>"
      "<form action=\"./sow.cgi\"><div style=\"background:url(../d.png)\" data-style=\"x\">"
      "<a title=\"<a\" href=\"http://h/x\">";
  // An anchor without href gives no entry, an empty href gives one with an empty value, data-style
  // is ignored, and the "<a" inside the quoted title opens no tag. A url() is listed under "style"
  // whether it stands in a style element or in a style attribute.
  EXPECT_EQ(Listed(html, PageReferences(html)),
            (std::vector<std::string>{"link href ../i.ico", "style url ../s.png",
                                      "a href ./1_1.html", "a href ", "img src ../img/a.png",
                                      "script src ../js/a.js", "form action ./sow.cgi",
                                      "style url ../d.png", "a href http://h/x"}));
  const std::string css = "@import 'b.css';a{b:url(c.png)}";
  EXPECT_EQ(Listed(css, StyleSheetReferences(css)),
            (std::vector<std::string>{"style @import b.css", "style url c.png"}));
}

TEST(VillageCheck, AStyleAttributeIsReadWithItsCharacterReferencesDecoded) {
  const std::string html =
      "<div style=\"background:url(&quot;img/ent.png&quot;)\">"
      "<p style=\"b:url(&#x27;a&amp;b\\29.png&#x27;)\"><style>c{d:url(&quot;e.png&quot;)}</style>";
  const std::vector<TFileReference> refs = PageReferences(html);
  // The loop below indexes expected[] by i, so a larger count must stop the test here.
  ASSERT_EQ(refs.size(), 3u);
  const struct {
    const char* Written;
    const char* Value;
    bool InStyleAttribute;
  } expected[] = {{"img/ent.png", "img/ent.png", true},
                  {"a&amp;b\\29.png", "a&b).png", true},
                  // A style element's text holds no character references.
                  {"&quot;e.png&quot;", "&quot;e.png&quot;", false}};
  for (size_t i = 0; i < refs.size(); ++i) {
    // Two decodings apply in order. In the second reference HTML turns &amp; into "&", then CSS
    // reads \29 as ")", which gives "a&b).png", while Position and Length still cover the text as
    // written.
    EXPECT_EQ(html.substr(refs[i].Position - 1, refs[i].Length), expected[i].Written);
    EXPECT_EQ(refs[i].Value, expected[i].Value);
    EXPECT_EQ(refs[i].InStyleAttribute, expected[i].InStyleAttribute);
  }
  // A value put in their place means what it says there.
  EXPECT_EQ(WrittenReference(refs[1], "http://h/a?b=1&c=(2)"), "http://h/a?b=1&amp;c=\\(2\\)");
  // In a style element only CSS escaping applies. The space after \20 ends the escape; without it
  // the hex digit "b" would be read as part of the number.
  EXPECT_EQ(WrittenReference(refs[2], "a b\"c"), "a\\20 b\\\"c");
  EXPECT_EQ(WrittenReference({"a", "href", 1, 1, "x"}, "a&b"), "a&b");
}

class SavedVillage : public testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& bytes) {
    const std::string path = Dir / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, bytes);
  }
  std::vector<std::string> DeadLines(const TVillageCheck& check) const {
    std::vector<std::string> lines;
    for (const TDeadReference& dead : check.Dead)
      lines.push_back(DeadReferenceLine(dead, Village()));
    return lines;
  }
  std::string Village() const { return Dir / "T1/kvr/5/"; }

  TTempFolder Dir;
};

TEST_F(SavedVillage, NamesEveryRelativeReferenceThatLeadsToNoSavedFile) {
  Write("T1/kvr/5/endpage.html",
        "<link rel=\"stylesheet\" href=\"../style.css\"><a href=\"./1_1.html#m5\">"
        "<a href=\"./4_1.html\"><a href=\"#top\"><a href=\"\"><a href=\"?vid=5\">"
        "<a href=\"http://h/kvr/\"><a href=\"javascript:void(0)\"><img src=\"../img/bg.png\">"
        "<img src=\"..\\img\\bg.png\"><img src=\"/img/bg.png\"><img src=\"../img/nope.png\">"
        "<script src=\"../js/app.js\"></script><form action=\"./sow.cgi\">"
        "<p style=\"background:url(../img/bg.png)\">");
  Write("T1/kvr/5/1_1.html",
        "<link rel=\"stylesheet\" href=\"../style.css?v=2\"><a href=\"endpage.html\">"
        "<a href=\"../../../../../../../../1_2.html\">");
  // Not a page by its name, so its dead link must not appear in the result.
  Write("T1/kvr/5/notes.txt", "<a href=\"./gone.html\">");
  Write("T1/kvr/style.css", "@import \"more.css\";a{b:url(img/bg.png)}c{d:url( 'img/gone.png' )}");
  // This sheet and style.css import each other, so the check ends only because a sheet is not read
  // twice.
  Write("T1/kvr/more.css", "@import url(style.css);e{f:url(/abs.png);g:url(data:image/png,x)}");
  Write("T1/kvr/img/bg.png", "png");
  // A folder named like a page must not be read as one.
  std::filesystem::create_directories(Dir / "T1/kvr/5/folder.html");

  const TVillageCheck check = CheckVillage(Village());
  EXPECT_EQ(DeadLines(check),
            (std::vector<std::string>{
                "1_1.html: href=\"../../../../../../../../1_2.html\"",
                // A style sheet is checked once, after the first page that names it.
                "../style.css: url(img/gone.png)", "../more.css: url(/abs.png)",
                "endpage.html: href=\"./4_1.html\"", "endpage.html: href=\"\"",
                "endpage.html: src=\"/img/bg.png\"", "endpage.html: src=\"../img/nope.png\"",
                "endpage.html: src=\"../js/app.js\"", "endpage.html: action=\"./sow.cgi\""}));
  // http:, javascript: and data: references are not counted. That leaves 13 in endpage.html, 3 in
  // 1_1.html, 3 in style.css and 2 in more.css, 21 in all. "#top", "?vid=5" and the empty href are
  // counted, but of these only the empty one is dead.
  EXPECT_EQ(check.Checked, 21);
  EXPECT_EQ(CP932ToUTF8(CheckSummaryLine(check)),
            "21 件の参照のうち、保存されたファイルを指さないものは 9 件です。");
}

TEST_F(SavedVillage, AFolderWithoutPagesHasNothingDead) {
  const TVillageCheck check = CheckVillage(Dir / "missing/");
  EXPECT_EQ(check.Checked, 0);
  EXPECT_TRUE(check.Dead.empty());
}

}  // namespace

namespace {

TEST_F(SavedVillage, AReferenceLeadsWhereABrowserGoesOffline) {
  // The names are CP932 bytes here and are converted for the disk; \x82\xA0 becomes one Japanese
  // character.
  for (const char* file : {"T1/kvr/img/a b.png", "T1/kvr/img/p%20q.png", "T1/kvr/img/s%2Fl.png",
                           "T1/kvr/img/\x82\xA0.png", "T1/kvr/x.png", "T1/kvr/img/back\\.png"})
    Write(CP932ToUTF8(file), "png");
  const struct {
    const char* Reference;
    bool Dead;
  } cases[] = {
      {"../img/a%20b.png", false},
      {"../img/a b.png", false},
      // The plain archive's literal name is not what the browser looks for.
      {"../img/p%20q.png", true},
      {"../img/p%2520q.png", false},
      {"../img/s%2Fl.png", true},
      {"../img/s%252Fl.png", false},
      // CP932 characters: raw in the page, or escaped as the UTF-8 of the name on disk.
      {"../img/\x82\xA0.png", false},
      {"../img/%E3%81%82.png", false},
      {"../img/%82%A0.png", true},
      {"../img/%2e%2e/x.png", false},
      {"../img/%2E./x.png?v=1#f", false},
      {"../img/x%00.png", true},
      {"../img/back%5C.png", false},
      {"../img/back\\.png", true},
  };
  // Escapes are decoded exactly once: p%2520q.png leads to the file p%20q.png, while p%20q.png
  // looks for "p q.png", which does not exist. A raw backslash separates folders like "/", but %5C
  // is a character of the name.
  for (const auto& c : cases)
    EXPECT_EQ(IsDeadReference(Village(), c.Reference), c.Dead) << c.Reference;
  EXPECT_EQ(ReferenceTarget(Village(), "../img/%2e%2e/x.png"), Dir / "T1/kvr/x.png");
  // An empty target means the page itself, while nullopt means that no file name can be formed, as
  // with an escaped slash inside a name.
  EXPECT_EQ(ReferenceTarget(Village(), "#top"), "");
  EXPECT_EQ(ReferenceTarget(Village(), "a%2Fb.png"), std::nullopt);
}

TEST_F(SavedVillage, StyleSheetEscapesAndStyleAttributesAreCheckedAsTheyRead) {
  Write("T1/kvr/5/endpage.html",
        "<link rel=\"stylesheet\" href=\"../style.css\">"
        "<p style=\"background:url(&quot;../img/ent.png&quot;)\">"
        "<p style=\"background:url(&quot;../img/gone.png&quot;)\">");
  Write("T1/kvr/style.css", "a{b:url(img/sp\\ ace.png)}c{d:url(img/\\67 one.png)}");
  Write("T1/kvr/img/ent.png", "png");
  Write("T1/kvr/img/sp ace.png", "png");
  EXPECT_EQ(DeadLines(CheckVillage(Village())),
            (std::vector<std::string>{"endpage.html: url(../img/gone.png)",
                                      "../style.css: url(img/gone.png)"}));
}

}  // namespace
