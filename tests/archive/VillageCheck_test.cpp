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
  EXPECT_EQ(Listed(html, PageReferences(html)),
            (std::vector<std::string>{"link href ../i.ico", "style url ../s.png",
                                      "a href ./1_1.html", "a href ", "img src ../img/a.png",
                                      "script src ../js/a.js", "form action ./sow.cgi",
                                      "style url ../d.png", "a href http://h/x"}));
  const std::string css = "@import 'b.css';a{b:url(c.png)}";
  EXPECT_EQ(Listed(css, StyleSheetReferences(css)),
            (std::vector<std::string>{"style @import b.css", "style url c.png"}));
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
  Write("T1/kvr/5/notes.txt", "<a href=\"./gone.html\">");
  Write("T1/kvr/style.css", "@import \"more.css\";a{b:url(img/bg.png)}c{d:url( 'img/gone.png' )}");
  Write("T1/kvr/more.css", "@import url(style.css);e{f:url(/abs.png);g:url(data:image/png,x)}");
  Write("T1/kvr/img/bg.png", "png");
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
