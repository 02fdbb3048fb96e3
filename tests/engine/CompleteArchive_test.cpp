// Whole jobs of a village whose style sheets name images and sheets of their own, whose
// pages have an icon, their own styles, and links that no saved page answers: the complete
// archive (CompleteArchive=1) against the plain one (0), on a village server on loopback.

#include <gtest/gtest.h>

#include <filesystem>

#include "EngineRig.h"
#include "VillageServer.h"
#include "archive/VillageCheck.h"
#include "config/NVKSysUtils.h"

namespace {

using TArchive = TProgramFolder::TArchive;

const std::string V = "/kvr/index.cgi?vid=7";
const std::string Day0 = V + "&turn=0&move=page&pageno=1&row=200";
const std::string Memo0 = V + "&turn=0&row=200&cmd=memo";
const std::string Hist0 = V + "&turn=0&row=200&cmd=hist";

// CP932 with every line ended by CR LF, as a page is saved; "@" stands for the server.
std::string Page(const std::string& utf8, const std::string& origin = "") {
  std::string text;
  for (char c : SJ(utf8)) {
    if (c == '\n') text += '\r';
    if (c == '@')
      text += origin;
    else
      text += c;
  }
  return text;
}

const char* const EndPage = R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="./style.css">
<link rel="shortcut icon" href="../doc/favicon.ico">
</head><body><h2>7 完全村</h2>
<img src="./img/face.png">
<a href="./index.cgi?">トップページに戻る</a>
<a href="?vid=7&amp;cmd=vinfo">情報</a>
<a href="?vid=7&amp;turn=0&amp;row=200">プロローグ</a>
<a href="?vid=7&amp;turn=1">終了</a>
<a href="?vid=7&amp;turn=0&amp;move=page&amp;pageno=3&amp;row=200#m3">3</a>
<a href="?vid=7&logid=TS00009&move=prev">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
</body></html>
)P";

const char* const InfoPage =
    R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="./style.css"><link rel="icon" href="../doc/favicon.ico"></head>
<body><div style="background:url(./img/inline.png)">情報</div>
<style>.h{background:url('/kvr/img/head.png')}</style>
<form action="./index.cgi" method="post"><input type="submit"></form>
<a href="?vid=7">終了</a>
</body></html>
)P";

const char* const DayPage =
    R"P(<html><head><title>プロローグ</title><link rel="stylesheet" href="./style.css"></head><body>
<a id="top"></a>
<a href="?vid=7&amp;turn=0&logid=TS00004&move=prev">もっと読む</a>
<a href="?vid=7&amp;turn=0&amp;mode=human">人視点</a>
<a href="?vid=7&amp;turn=1&amp;row=200">終了</a>
</body></html>
)P";

const char* const StyleSheet = R"P(@import "more.css";
.a { background: url(img/bubble.png) }
.b { background: url('img/tail.png') }
.c { background: url("img/c.png") }
.d { background: url(/doc/img/abs.png) }
.e { background: url(data:image/png;base64,AAAA) }
.f { background: url(http://other.test/x.png) }
)P";

const char* const ImportedSheet = ".g { background: url(img/more.png) } @import url(style.css);\n";

class CompleteArchive : public testing::Test {
 protected:
  void SetUp() override {
    Server.Serve("/robots.txt", "User-agent: *\nDisallow: /private/\n");
    Server.Serve(V, SJ(EndPage));
    Server.Serve(V + "&cmd=vinfo", SJ(InfoPage));
    Server.Serve(Day0, SJ(DayPage));
    Server.Serve(Memo0, SJ("<html><title>memo</title></html>"));
    Server.Serve(Hist0, SJ("<html><title>hist</title></html>"));
    Server.Serve("/kvr/style.css", StyleSheet);
    Server.Serve("/kvr/more.css", ImportedSheet);
    for (const char* asset : {"/doc/favicon.ico", "/doc/img/abs.png", "/kvr/img/face.png",
                              "/kvr/img/bubble.png", "/kvr/img/tail.png", "/kvr/img/c.png",
                              "/kvr/img/more.png", "/kvr/img/inline.png", "/kvr/img/head.png"})
      Server.Serve(asset, std::string("bytes of ") + asset);
  }

  std::string Run(TArchive archive) {
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"), 10,
                        archive);
    Rig.Create();
    Rig.Engine.StartDownload(0, "7");
    return Rig.Run();
  }
  std::string Saved(const std::string& relative) const {
    return ReadFileBytes(Rig.Folder.LogDir() + "T1/" + relative).value_or("<none>");
  }
  std::string O() const { return Server.Origin(); }

  TVillageServer Server;
  TEngineRig Rig;
};

TEST_F(CompleteArchive, FetchesWhatStyleSheetsAndIconsNameAndLeavesNoDeadLink) {
  ASSERT_EQ(Run(TArchive::Complete), "");

  EXPECT_EQ(Server.Requests(),
            (std::vector<std::string>{"/robots.txt", V, "/kvr/img/face.png", "/kvr/style.css",
                                      "/doc/favicon.ico", "/kvr/more.css", "/kvr/img/bubble.png",
                                      "/kvr/img/tail.png", "/kvr/img/c.png", "/doc/img/abs.png",
                                      "/kvr/img/more.png", V + "&cmd=vinfo", "/kvr/img/inline.png",
                                      "/kvr/img/head.png", Day0, Memo0, Hist0}));
  EXPECT_EQ(
      Rig.Folder.LogFiles(),
      (std::vector<std::string>{
          "T1/doc/favicon.ico", "T1/doc/img/abs.png", "T1/kvr/7/0_1.html", "T1/kvr/7/0_memo.html",
          "T1/kvr/7/0_memohist.html", "T1/kvr/7/endpage.html", "T1/kvr/7/naveko-village.json",
          "T1/kvr/7/vinfo.html", "T1/kvr/img/bubble.png", "T1/kvr/img/c.png", "T1/kvr/img/face.png",
          "T1/kvr/img/head.png", "T1/kvr/img/inline.png", "T1/kvr/img/more.png",
          "T1/kvr/img/tail.png", "T1/kvr/more.css", "T1/kvr/style.css", "index.html"}));

  EXPECT_EQ(Saved("kvr/7/endpage.html"), Page(R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="../style.css">
<link rel="shortcut icon" href="../../doc/favicon.ico">
</head><body><h2>7 完全村</h2>
<img src="../img/face.png">
<a href="@/kvr/index.cgi?">トップページに戻る</a>
<a href="./vinfo.html">情報</a>
<a href="./0_1.html">プロローグ</a>
<a href="endpage.html">終了</a>
<a href="@/kvr/index.cgi?vid=7&amp;turn=0&amp;move=page&amp;pageno=3&amp;row=200#m3">3</a>
<a href="@/kvr/index.cgi?vid=7&logid=TS00009&move=prev">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
</body></html>
)P",
                                              O()));
  EXPECT_EQ(
      Saved("kvr/7/vinfo.html"),
      Page(
          R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="../style.css"><link rel="icon" href="../../doc/favicon.ico"></head>
<body><div style="background:url(../img/inline.png)">情報</div>
<style>.h{background:url('../img/head.png')}</style>
<form action="@/kvr/index.cgi" method="post"><input type="submit"></form>
<a href="endpage.html">終了</a>
</body></html>
)P",
          O()));
  EXPECT_EQ(
      Saved("kvr/7/0_1.html"),
      Page(
          R"P(<html><head><title>プロローグ</title><link rel="stylesheet" href="../style.css"></head><body>
<a id="top"></a>
<a href="./0_1.html">もっと読む</a>
<a href="@/kvr/index.cgi?vid=7&amp;turn=0&amp;mode=human">人視点</a>
<a href="endpage.html">終了</a>
</body></html>
)P",
          O()));
  // Only the server-absolute reference changes: the sheet lies at its own URL path.
  std::string sheet = StyleSheet;
  sheet.replace(sheet.find("/doc/img/abs.png"), 16, "../doc/img/abs.png");
  EXPECT_EQ(Saved("kvr/style.css"), sheet);
  EXPECT_EQ(Saved("kvr/more.css"), ImportedSheet);

  const TVillageCheck check = CheckVillage(Rig.Folder.LogDir() + "T1/kvr/7/");
  EXPECT_TRUE(check.Dead.empty());
  const std::vector<std::string>& log = Rig.Window.Log;
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{CheckSummaryLine(check),
                                      FormatS(SJ("村のログは %s に保存されています。"),
                                              Rig.Folder.LogDir() + "T1/kvr/7/"),
                                      SJ("ダウンロードを完了しました。")}));
  EXPECT_EQ(std::count(log.begin(), log.end(), SJ("style.css は取得済みなのでスキップします。")),
            3);
}

TEST_F(CompleteArchive, ThePlainArchiveMakesTheRequestsAndSavesTheBytesOfToday) {
  ASSERT_EQ(Run(TArchive::Plain), "");

  EXPECT_EQ(Server.Requests(),
            (std::vector<std::string>{"/robots.txt", V, "/kvr/img/face.png", "/kvr/style.css",
                                      V + "&cmd=vinfo", Day0, Memo0, Hist0}));
  EXPECT_EQ(Rig.Folder.LogFiles(),
            (std::vector<std::string>{"T1/kvr/7/0_1.html", "T1/kvr/7/0_memo.html",
                                      "T1/kvr/7/0_memohist.html", "T1/kvr/7/endpage.html",
                                      "T1/kvr/7/naveko-village.json", "T1/kvr/7/vinfo.html",
                                      "T1/kvr/img/face.png", "T1/kvr/style.css", "index.html"}));
  EXPECT_EQ(Saved("kvr/7/endpage.html"), Page(R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="../style.css">
<link rel="shortcut icon" href="../doc/favicon.ico">
</head><body><h2>7 完全村</h2>
<img src="../img/face.png">
<a href="">トップページに戻る</a>
<a href="./vinfo.html">情報</a>
<a href="./0_1.html">プロローグ</a>
<a href="./1_1.html">終了</a>
<a href="./0_3.html#m3">3</a>
<a href="endpage.html">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
</body></html>
)P"));
  EXPECT_EQ(
      Saved("kvr/7/vinfo.html"),
      Page(
          R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="../style.css"><link rel="icon" href="../doc/favicon.ico"></head>
<body><div style="background:url(./img/inline.png)">情報</div>
<style>.h{background:url('/kvr/img/head.png')}</style>
<form action="./index.cgi" method="post"><input type="submit"></form>
<a href="endpage.html">終了</a>
</body></html>
)P"));
  EXPECT_EQ(
      Saved("kvr/7/0_1.html"),
      Page(
          R"P(<html><head><title>プロローグ</title><link rel="stylesheet" href="../style.css"></head><body>
<a id="top"></a>
<a href="./0&logid=TS00004&move=prev_1.html">もっと読む</a>
<a href="./0_1.html">人視点</a>
<a href="./1_1.html">終了</a>
</body></html>
)P"));
  EXPECT_EQ(Saved("kvr/style.css"), StyleSheet);
  EXPECT_EQ(Rig.Window.Log.back(), SJ("ダウンロードを完了しました。"));
  EXPECT_EQ(Rig.Window.Log[Rig.Window.Log.size() - 2],
            FormatS(SJ("%s に保存しました。"), Rig.Folder.LogDir() + "T1/kvr/7/0_memohist.html"));
}

struct TMissingCase {
  const char* Name;
  TArchive Archive;
  std::vector<std::pair<std::string, int>> Answers;  // target and status
  std::string Error;
  std::string LastRequest;
};

class CompleteArchiveMissing : public CompleteArchive,
                               public testing::WithParamInterface<TMissingCase> {};

void PrintTo(const TMissingCase& c, std::ostream* os) { *os << c.Name; }

TEST_P(CompleteArchiveMissing, AnAssetTheServerDoesNotHave) {
  const TMissingCase& c = GetParam();
  for (const auto& [target, status] : c.Answers) Server.Serve(target, "gone", status);
  EXPECT_EQ(Run(c.Archive), c.Error);
  EXPECT_EQ(Server.Requests().back(), c.LastRequest);
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_TRUE(Rig.Engine.Ready());
  for (const auto& [target, status] : c.Answers)
    EXPECT_EQ(Saved(target.substr(1)), "<none>") << target;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Rig.Folder.Dir()))
    EXPECT_EQ(entry.path().string().find(".#nvk-tmp"), std::string::npos) << entry.path();
  const std::vector<std::string>& log = Rig.Window.Log;
  if (!c.Error.empty()) {
    EXPECT_EQ(log.back(), SJ("ダウンロードを中止しました。"));
    return;
  }
  // Passed over: logged with the status, named again at the end, and the page's reference
  // leads to the server.
  const std::string face = O() + "/kvr/img/face.png", inline_ = O() + "/kvr/img/inline.png";
  for (const auto& [url, status] :
       {std::pair{face, std::string("404 Not Found")}, std::pair{inline_, std::string("410 Gone")}})
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         FormatS(SJ("%s はサーバにないためスキップします。(%s)"), url,
                                 "HTTP/1.1 " + status)),
              1)
        << url;
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(
      std::vector<std::string>(log.end() - 5, log.end()),
      (std::vector<std::string>{
          FormatS(SJ("%s 件の参照のうち、保存されたファイルを指さないものは %s 件です。"), "20",
                  "0"),
          FormatS(SJ("サーバになかったファイル: %s"), face),
          FormatS(SJ("サーバになかったファイル: %s"), inline_),
          FormatS(SJ("村のログは %s に保存されています。"), Rig.Folder.LogDir() + "T1/kvr/7/"),
          SJ("ダウンロードを完了しました。")}));
  EXPECT_NE(Saved("kvr/7/endpage.html").find("<img src=\"" + face + "\">"), std::string::npos);
  EXPECT_NE(Saved("kvr/7/vinfo.html").find("url(" + inline_ + ")"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteArchiveMissing,
    testing::Values(TMissingCase{"CompletePassesOver404And410",
                                 TArchive::Complete,
                                 {{"/kvr/img/face.png", 404}, {"/kvr/img/inline.png", 410}},
                                 "",
                                 Hist0},
                    TMissingCase{"CompleteStopsAt500",
                                 TArchive::Complete,
                                 {{"/kvr/img/face.png", 404}, {"/kvr/img/bubble.png", 500}},
                                 "HTTP/1.1 500 Internal Server Error",
                                 "/kvr/img/bubble.png"},
                    TMissingCase{"PlainStopsAt404",
                                 TArchive::Plain,
                                 {{"/kvr/img/face.png", 404}},
                                 "HTTP/1.1 404 Not Found",
                                 "/kvr/img/face.png"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
