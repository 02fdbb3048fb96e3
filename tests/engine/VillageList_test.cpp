#include "engine/VillageList.h"

#include <gtest/gtest.h>

#include "config/NVKTextCodec.h"

namespace {

const std::string kList = "http://kvr.example/cgi/sow.cgi?cmd=oldlog";

// A page as the server of this family writes it: a table with a village link and an
// information link per row, a pager, and links that lead elsewhere.
const std::string kPage = UTF8ToCP932(R"(<html><body>
<a href="./sow.cgi">トップ</a> <a href="./sow.cgi?cmd=rule">ルール</a>
<table>
<tr><td><a href="?vid=12&amp;cmd=vinfo">情報</a></td>
    <td><A HREF="./sow.cgi?vid=12#newinfo"><b>霧の</b>
      村</A></td></tr>
<tr><td><a href='sow.cgi?vid=7#newinfo'>七の村</a> <a href=?vid=7&cmd=vinfo>情報</a></td></tr>
<tr><td><a href="./sow.cgi?vid=12">霧の村 (again)</a></td></tr>
<tr><td><a href="../other.cgi?vid=99">other CGI</a> <a href="http://elsewhere/cgi/sow.cgi?vid=98">x</a>
    <a href="./sow.cgi?vid=abc">no number</a> <a href="./sow.cgi?vid=0">zero</a>
    <a href="./sow.cgi?cmd=vinfo&amp;vid=5">info only</a></td></tr>
</table>
<a href="./sow.cgi?cmd=oldlog">1</a> <a href="./sow.cgi?cmd=oldlog&amp;pageno=2#top">2</a>
<a href="?pageno=3&cmd=oldlog">3</a> <a href="./sow.cgi?cmd=oldlog&pageno=2">2 again</a>
<a href="../other.cgi?cmd=oldlog&pageno=4">elsewhere</a> <abbr href="?vid=40">no link</abbr>
</body></html>)");

TEST(VillageList, TakesVillageLinksOfTheCGIAndFurtherPagesOfTheList) {
  const TVillageListPage page = ReadVillageList(kPage, kList, kList);
  EXPECT_EQ(page.Villages, (std::vector<TListedVillage>{
                               {12, UTF8ToCP932("霧の 村")}, {7, UTF8ToCP932("七の村")}, {5, ""}}));
  EXPECT_EQ(page.Pages, (std::vector<std::string>{
                            kList,
                            "http://kvr.example/cgi/sow.cgi?cmd=oldlog&pageno=2",
                            "http://kvr.example/cgi/sow.cgi?pageno=3&cmd=oldlog",
                        }));
}

// A CGI named by its folder, and a list query of two parameters on a URL with a query:
// links are resolved against the page they stand on, not the first page.
TEST(VillageList, ResolvesLinksAgainstThePageAndKeepsTheWholeListQuery) {
  const std::string list = "http://127.0.0.1:8080/kvr/?lang=ja&cmd=oldlog";
  const std::string second = "http://127.0.0.1:8080/kvr/?lang=ja&cmd=oldlog&pageno=2";
  const std::string text =
      "<a href=\"?vid=3\">3</a><a href=\"/kvr/?vid=4\">4</a><a href=\"/kvr/x.cgi?vid=5\">5</a>"
      "<a href=\"?cmd=oldlog&pageno=3\">lost lang</a>"
      "<a href=\"?lang=ja&amp;cmd=oldlog&amp;pageno=3\">3</a>"
      "<a href=\"http://127.0.0.1:8081/kvr/?vid=6\">other port</a>";
  const TVillageListPage page = ReadVillageList(text, second, list);
  EXPECT_EQ(page.Villages, (std::vector<TListedVillage>{{3, "3"}, {4, "4"}}));
  EXPECT_EQ(page.Pages,
            std::vector<std::string>{"http://127.0.0.1:8080/kvr/?lang=ja&cmd=oldlog&pageno=3"});
}

TEST(VillageList, APageWithoutLinksGivesNothing) {
  const TVillageListPage page = ReadVillageList("<p>no villages <a name=x>here</a>", kList, kList);
  EXPECT_TRUE(page.Villages.empty());
  EXPECT_TRUE(page.Pages.empty());
}

}  // namespace
