// Whole jobs of a village whose style sheets name images and sheets of their own, whose
// pages have an icon, their own styles, and links that no saved page answers: the complete
// archive (CompleteArchive=1) against the plain one (0), on a village server on loopback.

#include <gtest/gtest.h>

#include <filesystem>

#include "EngineRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/VillageCheck.h"
#include "archive/VillageJournal.h"
#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"

namespace {

using TArchive = TProgramFolder::TArchive;

// Request targets as Server.Requests() reports them. The tests compare them as whole strings, so
// the order of the query parameters counts: the day page ends with row=200, while the memo and
// hist pages put row before cmd.
const std::string V = "/kvr/index.cgi?vid=7";
const std::string Day0 = V + "&turn=0&move=page&pageno=1&row=200";
const std::string Memo0 = V + "&turn=0&row=200&cmd=memo";
const std::string Hist0 = V + "&turn=0&row=200&cmd=hist";

// CP932 with every line ended by CR LF, as a page is saved; "@" stands for the server.
std::string Page(const std::string& utf8, const std::string& origin = "") {
  std::string text;
  // The text is turned into CP932 first and then walked byte by byte. 0x40, the byte of "@", is
  // also a valid second byte in CP932 (ァ is 0x83 0x40), so a text given here must not hold such a
  // character: its second byte would be replaced by the origin.
  for (char c : SJ(utf8)) {
    // The CR goes in ahead of the LF, which the last branch then copies like an ordinary byte, so
    // "a\nb" becomes "a\r\nb". The input must hold bare LFs, or a line would end in two CRs.
    if (c == '\n') text += '\r';
    if (c == '@')
      text += origin;
    else
      text += c;
  }
  return text;
}

// In the complete archive the links to vinfo, turn=0 and turn=1 of village 7 have a saved page to
// lead to, while page 3 of day 0, the logid link, the top page and village 8 have none. "#top" and
// the other.test addresses stay as they are. The escapes in the last two images behave
// differently: %20 is decoded in the name of the saved file, %2F is kept.
const char* const EndPage = R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="./style.css">
<link rel="shortcut icon" href="../doc/favicon.ico">
<link rel="icon" href="/favicon.ico">
<link rel="apple-touch-icon" href="http://other.test/evil.png">
</head><body><h2>7 完全村</h2>
<img src="./img/face.png">
<img src="./img/p%20q.png"><img src="./img/r%2Fs.png">
<a href="./index.cgi?">トップページに戻る</a>
<a href="?vid=7&amp;cmd=vinfo">情報</a>
<a href="?vid=7&amp;turn=0&amp;row=200">プロローグ</a>
<a href="?vid=7&amp;turn=1">終了</a>
<a href="?vid=7&amp;turn=0&amp;move=page&amp;pageno=3&amp;row=200#m3">3</a>
<a href="?vid=7&logid=TS00009&move=prev">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
<a href="?vid=8&amp;turn=1">村8の1日目</a>
<a href="?vid=8">村8</a>
</body></html>
)P";

// Names images in three places where CSS stands inside HTML: a style attribute, a style attribute
// whose quotes are written as &quot;, and a style element with a server-absolute address. The
// sheet and the icon are named by the end page too, so they must not be requested a second time
// for this page.
const char* const InfoPage =
    R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="./style.css"><link rel="icon" href="../doc/favicon.ico"></head>
<body><div style="background:url(./img/inline.png)">情報</div>
<p style="background:url(&quot;img/ent.png&quot;)">実体参照</p>
<style>.h{background:url('/kvr/img/head.png')}</style>
<form action="./index.cgi" method="post"><input type="submit"></form>
<a href="?vid=7">終了</a>
</body></html>
)P";

// Two links stay within day 0: the one with logid ends up at the saved page of the day, the one
// with mode=human at the server, since that view is not saved. The link to turn=1 leads to the end
// page, as the job requests no day page for turn 1.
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
.h { background: url(img/a%20b.png) }
.i { background: url(img/sp\ ace.png) }
.j { background: url(img/%2e%2e/dots.png) }
.k { background: url(img/s%2Fl.png) }
)P";

// Imports the sheet that imports it, so the two form a ring; a job that did not remember what it
// has fetched would go round it. Its addresses are relative to /kvr/, where it also lies on disk,
// so the saved file has the served bytes.
const char* const ImportedSheet = ".g { background: url(img/more.png) } @import url(style.css);\n";

// The pages of village 7 served as those of village vid.
std::string OfVillage(const std::string& text, int vid) {
  // Applied to targets and page texts alike, so that the pages of village 8 link to themselves.
  // The links to vid=8 in the text are left alone and then name the same village.
  std::string result = text;
  const std::string from = "vid=7", to = "vid=" + std::to_string(vid);
  // The search goes on one byte after the last match. For village 7 the replacement is "vid=7"
  // again, and a search from the same position would find it for ever.
  for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at + 1))
    result.replace(at, from.size(), to);
  return result;
}

// A new server and program folder come with each test, but the Run calls within one test share
// both, so a later job finds what an earlier one saved. The members are public because the Before
// functions of the shared cases and ServeOtherSheet, which are no members, work on the fixture.
class CompleteArchive : public testing::Test {
 public:
  void SetUp() override {
    // Forbids nothing that the pages name, so no address is refused here; the request for it still
    // heads the list of each job.
    Server.Serve("/robots.txt", "User-agent: *\nDisallow: /private/\n");
    // The pages are served once for each village, with both target and text rewritten, while the
    // sheets and images below are served once and shared. This sharing is what the tests with
    // several jobs rest on.
    for (int vid : {7, 8}) {
      for (const auto& [target, page] :
           {std::pair{V, SJ(EndPage)}, std::pair{V + "&cmd=vinfo", SJ(InfoPage)},
            std::pair{Day0, SJ(DayPage)}, std::pair{Memo0, SJ("<html><title>memo</title></html>")},
            std::pair{Hist0, SJ("<html><title>hist</title></html>")}})
        Server.Serve(OfVillage(target, vid), OfVillage(page, vid));
    }
    // Sheets are served as they stand, without SJ or CR LF, so the tests compare the saved sheets
    // with these same constants.
    Server.Serve("/kvr/style.css", StyleSheet);
    Server.Serve("/kvr/more.css", ImportedSheet);
    // Keyed by the target as the client sends it, with its escapes, and not by the name on disk.
    // The body repeats the target, so two files never have the same bytes.
    for (const char* asset :
         {"/doc/favicon.ico", "/doc/img/abs.png", "/kvr/img/face.png", "/kvr/img/bubble.png",
          "/kvr/img/tail.png", "/kvr/img/c.png", "/kvr/img/more.png", "/kvr/img/inline.png",
          "/kvr/img/head.png", "/kvr/img/p%20q.png", "/kvr/img/r%2Fs.png", "/favicon.ico",
          "/kvr/img/ent.png", "/kvr/img/a%20b.png", "/kvr/img/sp%20ace.png", "/kvr/dots.png",
          "/kvr/img/s%2Fl.png"})
      Server.Serve(asset, std::string("bytes of ") + asset);
  }

  // A whole job of village vid; a later one in the same program folder starts the program
  // anew with its own settings.
  std::string Run(TArchive archive, int vid = 7) {
    // The settings must be on disk before Rig.Create() starts the program with them. "T1" is also
    // the folder below the log folder where the server's files go, hence the "T1/" in the paths of
    // this file.
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"), 10,
                        archive);
    Rig.Create();
    Rig.Start(vid);
    // Returns the text of the error that ended the run, for instance "HTTP/1.1 500 Internal Server
    // Error", or "" if there was none.
    return Rig.Run();
  }
  // Ends in "/" because callers append file names directly.
  std::string VillageFolder(int vid) const {
    return Rig.Folder.LogDir() + "T1/kvr/" + std::to_string(vid) + "/";
  }
  // Cuts a saved file of the server's folder to half its size.
  void Damage(const std::string& relative) const {
    const std::string path = Rig.Folder.LogDir() + "T1/" + relative;
    // The halving rounds down: the 26 bytes of "bytes of /kvr/img/face.png" become 13. The file
    // must exist, as file_size throws otherwise, and must not be empty, or its size would not
    // change.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  }
  // The temporary files below the program folder.
  std::vector<std::string> Leftovers() const {
    // Walks the whole program folder, not just the log folder, and searches the full path, so a
    // file inside a folder with such a name counts as well.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Rig.Folder.Dir()))
      if (entry.path().string().find(".#nvk-tmp") != std::string::npos)
        left.push_back(entry.path().string());
    return left;
  }
  std::string Saved(const std::string& relative) const {
    return ReadFileBytes(Rig.Folder.LogDir() + "T1/" + relative).value_or("<none>");
  }
  // Has no "/" at its end: targets, which begin with one, are appended to it.
  std::string O() const { return Server.Origin(); }

  // Declared before the rig, so it is destroyed after it and outlives the engine that talks to it.
  TVillageServer Server;
  TEngineRig Rig;
};

TEST_F(CompleteArchive, FetchesWhatStyleSheetsAndIconsNameAndLeavesNoDeadLink) {
  ASSERT_EQ(Run(TArchive::Complete), "");

  // The end page's own images, sheet and icons come first, then what the sheets name: more.css
  // heads style.css, and its image more.png follows the images of style.css. Then each further
  // page is followed by its new assets. Comparing the whole list also shows that nothing is asked
  // for twice, though style.css is named by three pages and by more.css, and that no page of
  // village 8 is fetched.
  EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"/robots.txt",
                                                         V,
                                                         "/kvr/img/face.png",
                                                         "/kvr/img/p%20q.png",
                                                         "/kvr/img/r%2Fs.png",
                                                         "/kvr/style.css",
                                                         "/favicon.ico",
                                                         "/doc/favicon.ico",
                                                         "/kvr/more.css",
                                                         "/kvr/img/bubble.png",
                                                         "/kvr/img/tail.png",
                                                         "/kvr/img/c.png",
                                                         "/doc/img/abs.png",
                                                         "/kvr/img/a%20b.png",
                                                         "/kvr/img/sp%20ace.png",
                                                         "/kvr/dots.png",
                                                         "/kvr/img/s%2Fl.png",
                                                         "/kvr/img/more.png",
                                                         V + "&cmd=vinfo",
                                                         "/kvr/img/inline.png",
                                                         "/kvr/img/ent.png",
                                                         "/kvr/img/head.png",
                                                         Day0,
                                                         Memo0,
                                                         Hist0}));
  // File names are the decoded targets: "p%20q.png" is saved as "p q.png". "%2F" stays encoded,
  // since a decoded slash would split the name into a folder and a file. The list is in byte
  // order, with "T1" before "index.html", so a new file has to go into its sorted place.
  EXPECT_EQ(Rig.Folder.LogFiles(), (std::vector<std::string>{"T1/doc/favicon.ico",
                                                             "T1/doc/img/abs.png",
                                                             "T1/favicon.ico",
                                                             "T1/kvr/7/0_1.html",
                                                             "T1/kvr/7/0_memo.html",
                                                             "T1/kvr/7/0_memohist.html",
                                                             "T1/kvr/7/endpage.html",
                                                             "T1/kvr/7/naveko-village.json",
                                                             "T1/kvr/7/naveko-village.warc.gz",
                                                             "T1/kvr/7/vinfo.html",
                                                             "T1/kvr/dots.png",
                                                             "T1/kvr/img/a b.png",
                                                             "T1/kvr/img/bubble.png",
                                                             "T1/kvr/img/c.png",
                                                             "T1/kvr/img/ent.png",
                                                             "T1/kvr/img/face.png",
                                                             "T1/kvr/img/head.png",
                                                             "T1/kvr/img/inline.png",
                                                             "T1/kvr/img/more.png",
                                                             "T1/kvr/img/p q.png",
                                                             "T1/kvr/img/r%2Fs.png",
                                                             "T1/kvr/img/s%2Fl.png",
                                                             "T1/kvr/img/sp ace.png",
                                                             "T1/kvr/img/tail.png",
                                                             "T1/kvr/more.css",
                                                             "T1/kvr/style.css",
                                                             "index.html"}));

  // The page lies one folder below the program's address, at kvr/7/, so "./img/face.png" becomes
  // "../img/face.png". A link whose page is saved gets the local name; the others get the server's
  // full address and keep their query and fragment, as "#m3" shows. The file r%2Fs.png has a real
  // percent sign in its name, which an address has to spell %25: hence "r%252Fs.png", which a
  // browser decodes once to the name on disk.
  EXPECT_EQ(Saved("kvr/7/endpage.html"), Page(R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="../style.css">
<link rel="shortcut icon" href="../../doc/favicon.ico">
<link rel="icon" href="../../favicon.ico">
<link rel="apple-touch-icon" href="http://other.test/evil.png">
</head><body><h2>7 完全村</h2>
<img src="../img/face.png">
<img src="../img/p%20q.png"><img src="../img/r%252Fs.png">
<a href="@/kvr/index.cgi?">トップページに戻る</a>
<a href="./vinfo.html">情報</a>
<a href="./0_1.html">プロローグ</a>
<a href="endpage.html">終了</a>
<a href="@/kvr/index.cgi?vid=7&amp;turn=0&amp;move=page&amp;pageno=3&amp;row=200#m3">3</a>
<a href="@/kvr/index.cgi?vid=7&logid=TS00009&move=prev">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
<a href="@/kvr/index.cgi?vid=8&amp;turn=1">村8の1日目</a>
<a href="@/kvr/index.cgi?vid=8">村8</a>
</body></html>
)P",
                                              O()));
  // The addresses inside CSS change in place and the quoting round them is kept, be it &quot;,
  // single quotes or none. The form's action gets the server's address, since no saved file could
  // answer a post.
  EXPECT_EQ(
      Saved("kvr/7/vinfo.html"),
      Page(
          R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="../style.css"><link rel="icon" href="../../doc/favicon.ico"></head>
<body><div style="background:url(../img/inline.png)">情報</div>
<p style="background:url(&quot;../img/ent.png&quot;)">実体参照</p>
<style>.h{background:url('../img/head.png')}</style>
<form action="@/kvr/index.cgi" method="post"><input type="submit"></form>
<a href="endpage.html">終了</a>
</body></html>
)P",
          O()));
  // "もっと読む" points at the page it stands on, because turn 0 is saved as 0_1.html; the "mode=human"
  // view has no file and goes to the server.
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
  // From /kvr/ the path /doc/img/abs.png is one folder up. The 16 is the length of the text
  // replaced, as are the 19 and 13 below; a text that find does not meet would make replace throw,
  // so these must follow StyleSheet when it changes.
  sheet.replace(sheet.find("/doc/img/abs.png"), 16, "../doc/img/abs.png");
  // So do the names that the saved ones spell otherwise: the dots, and a "%2F" kept.
  sheet.replace(sheet.find("img/%2e%2e/dots.png"), 19, "dots.png");
  // The file is named s%2Fl.png, percent sign included, so the reference has to escape that sign:
  // "%2F" becomes "%252F".
  sheet.replace(sheet.find("img/s%2Fl.png"), 13, "img/s%252Fl.png");
  EXPECT_EQ(Saved("kvr/style.css"), sheet);
  EXPECT_EQ(Saved("kvr/more.css"), ImportedSheet);

  // Runs the check again on the finished folder. The job logs the summary of its own check, so the
  // two results must agree for the log lines below to match.
  const TVillageCheck check = CheckVillage(Rig.Folder.LogDir() + "T1/kvr/7/");
  EXPECT_TRUE(check.Dead.empty());
  const std::vector<std::string>& log = Rig.Window.Log;
  // Guards the next line: end() - 3 in a shorter log would lie before its start.
  ASSERT_GE(log.size(), 3u);
  // Pins the end of the log: the summary of the check, the folder, the closing line. A line logged
  // later than these by the job breaks the test.
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{CheckSummaryLine(check),
                                      FormatS(SJ("村のログは %s に保存されています。"),
                                              Rig.Folder.LogDir() + "T1/kvr/7/"),
                                      SJ("ダウンロードを完了しました。")}));
  // style.css is named four times: by the end page, which fetches it, and then by vinfo, by day 0
  // and by the @import in more.css. The last three are the skips.
  EXPECT_EQ(std::count(log.begin(), log.end(), SJ("style.css は取得済みなのでスキップします。")),
            3);
}

TEST_F(CompleteArchive, ThePlainArchiveMakesTheRequestsAndSavesTheBytesOfToday) {
  ASSERT_EQ(Run(TArchive::Plain), "");

  // Ten requests against the 25 of the complete archive: the images and the sheet of the end page
  // are fetched, but no icon, nothing that a sheet names and no image inside CSS.
  EXPECT_EQ(Server.Requests(),
            (std::vector<std::string>{"/robots.txt", V, "/kvr/img/face.png", "/kvr/img/p%20q.png",
                                      "/kvr/img/r%2Fs.png", "/kvr/style.css", V + "&cmd=vinfo",
                                      Day0, Memo0, Hist0}));
  // Names keep their escapes here, "p%20q.png" where the complete archive has "p q.png", and there
  // is no .warc.gz. The manifest, naveko-village.json, is written by both kinds.
  EXPECT_EQ(Rig.Folder.LogFiles(),
            (std::vector<std::string>{"T1/kvr/7/0_1.html", "T1/kvr/7/0_memo.html",
                                      "T1/kvr/7/0_memohist.html", "T1/kvr/7/endpage.html",
                                      "T1/kvr/7/naveko-village.json", "T1/kvr/7/vinfo.html",
                                      "T1/kvr/img/face.png", "T1/kvr/img/p%20q.png",
                                      "T1/kvr/img/r%2Fs.png", "T1/kvr/style.css", "index.html"}));
  // Expected to the byte, so that a change made for the complete archive cannot leak into the
  // plain one. The addresses of images, sheet and village links are rewritten, those of the icons
  // stay as served. The text has no "@", so Page gets no origin.
  EXPECT_EQ(Saved("kvr/7/endpage.html"), Page(R"P(<html><head><title>終了 7 完全村</title>
<link rel="stylesheet" href="../style.css">
<link rel="shortcut icon" href="../doc/favicon.ico">
<link rel="icon" href="/favicon.ico">
<link rel="apple-touch-icon" href="http://other.test/evil.png">
</head><body><h2>7 完全村</h2>
<img src="../img/face.png">
<img src="../img/p%20q.png"><img src="../img/r%2Fs.png">
<a href="">トップページに戻る</a>
<a href="./vinfo.html">情報</a>
<a href="./0_1.html">プロローグ</a>
<a href="./1_1.html">終了</a>
<a href="./0_3.html#m3">3</a>
<a href="endpage.html">もっと読む</a>
<a href="#top">上へ</a>
<a href="http://other.test/">外</a>
<a href="./1_1.html">村8の1日目</a>
<a href="endpage.html">村8</a>
</body></html>
)P"));
  // The sheet's address and the link to the village change; the CSS inside the page, the icon and
  // the form stay as the server sent them.
  EXPECT_EQ(
      Saved("kvr/7/vinfo.html"),
      Page(
          R"P(<html><head><title>7 完全村</title><link rel="stylesheet" href="../style.css"><link rel="icon" href="../doc/favicon.ico"></head>
<body><div style="background:url(./img/inline.png)">情報</div>
<p style="background:url(&quot;img/ent.png&quot;)">実体参照</p>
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
  // The log closes directly after the last page saved. The summary of the check and the line with
  // the village's folder belong to the complete archive.
  EXPECT_EQ(Rig.Window.Log.back(), SJ("ダウンロードを完了しました。"));
  EXPECT_EQ(Rig.Window.Log[Rig.Window.Log.size() - 2],
            FormatS(SJ("%s に保存しました。"), Rig.Folder.LogDir() + "T1/kvr/7/0_memohist.html"));
}

// A case overrides some answers of the fixture's server and tells how the job ends. The order of
// Answers matters: the closing log lines are expected in the same order.
struct TMissingCase {
  const char* Name;
  TArchive Archive;
  // Target and status, in the order the job asks for them.
  std::vector<std::pair<std::string, int>> Answers;
  // Empty if the job passes over the missing files and goes through to its end.
  std::string Error;
  // The last target of the whole job, or the one whose answer stopped it; nothing may be asked for
  // afterwards.
  std::string LastRequest;
};

class CompleteArchiveMissing : public CompleteArchive,
                               public testing::WithParamInterface<TMissingCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; a failure then shows the case's name instead of its raw bytes.
void PrintTo(const TMissingCase& c, std::ostream* os) { *os << c.Name; }

TEST_P(CompleteArchiveMissing, AnAssetTheServerDoesNotHave) {
  const TMissingCase& c = GetParam();
  for (const auto& [target, status] : c.Answers) Server.Serve(target, "gone", status);
  EXPECT_EQ(Run(c.Archive), c.Error);
  EXPECT_EQ(Server.Requests().back(), c.LastRequest);
  // Holds for both ways to end: whether the job went through or stopped on an error, the timer is
  // off and a new job can start.
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_TRUE(Rig.Engine.Ready());
  for (const auto& [target, status] : c.Answers)
    EXPECT_EQ(Saved(target.substr(1)), "<none>") << target;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Rig.Folder.Dir()))
    EXPECT_EQ(entry.path().string().find(".#nvk-tmp"), std::string::npos) << entry.path();
  const std::vector<std::string>& log = Rig.Window.Log;
  // A stopped job has no closing summary and its pages may not have been saved, so the checks
  // below are for the cases that went through.
  if (!c.Error.empty()) {
    EXPECT_EQ(log.back(), SJ("ダウンロードを中止しました。"));
    return;
  }
  // Passed over: asked for once however many pages name it, logged with the status, named
  // once again at the end, and the pages' references lead to the server.
  const std::vector<std::string> requests = Server.Requests();
  // The first number counts references, the second those that lead to no saved file. It is 0
  // despite three missing assets, because references to them now hold the server's address. The 26
  // follows from the fixture and from this case's Answers: a further local reference in a page or
  // sheet, or another missing asset, changes it.
  std::vector<std::string> endLines = {
      FormatS(SJ("%s 件の参照のうち、保存されたファイルを指さないものは %s 件です。"), "26", "0")};
  for (const auto& [target, status] : c.Answers) {
    const std::string url = O() + target;
    EXPECT_EQ(std::count(requests.begin(), requests.end(), target), 1) << target;
    // Knows two statuses: whatever is not 404 is expected as "410 Gone", so a passing case with a
    // third status needs its own text here.
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         FormatS(SJ("%s はサーバにないためスキップします。(%s)"), url,
                                 status == 404 ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 410 Gone")),
              1)
        << url;
    endLines.push_back(FormatS(SJ("サーバになかったファイル: %s"), url));
  }
  endLines.push_back(
      FormatS(SJ("村のログは %s に保存されています。"), Rig.Folder.LogDir() + "T1/kvr/7/"));
  endLines.push_back(SJ("ダウンロードを完了しました。"));
  // Keeps end() - endLines.size() within the log.
  ASSERT_GE(log.size(), endLines.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - endLines.size(), log.end()), endLines);
  // The names are fixed here and not taken from the case, so a further case that goes through must
  // also lose face.png, the icon and inline.png.
  const std::string face = O() + "/kvr/img/face.png", icon = O() + "/doc/favicon.ico";
  EXPECT_NE(Saved("kvr/7/endpage.html").find("<img src=\"" + face + "\">"), std::string::npos);
  EXPECT_NE(Saved("kvr/7/vinfo.html").find("url(" + O() + "/kvr/img/inline.png)"),
            std::string::npos);
  for (const char* page : {"kvr/7/endpage.html", "kvr/7/vinfo.html"})
    EXPECT_NE(Saved(page).find("href=\"" + icon + "\""), std::string::npos) << page;
}

// 404 and 410 let the complete archive go on, any of the three plainly missing files included. In
// the second case face.png is passed over and the 500 for bubble.png then ends the job. The plain
// archive stops at its first 404. The names become part of the test names, so they may hold
// letters and digits only and must differ.
INSTANTIATE_TEST_SUITE_P(Cases, CompleteArchiveMissing,
                         // The icon is named by two pages, the inline image by one.
                         testing::Values(TMissingCase{"CompletePassesOver404And410",
                                                      TArchive::Complete,
                                                      {{"/kvr/img/face.png", 404},
                                                       {"/doc/favicon.ico", 404},
                                                       {"/kvr/img/inline.png", 410}},
                                                      "",
                                                      Hist0},
                                         TMissingCase{"CompleteStopsAt500",
                                                      TArchive::Complete,
                                                      {{"/kvr/img/face.png", 404},
                                                       {"/kvr/img/bubble.png", 500}},
                                                      "HTTP/1.1 500 Internal Server Error",
                                                      "/kvr/img/bubble.png"},
                                         TMissingCase{"PlainStopsAt404",
                                                      TArchive::Plain,
                                                      {{"/kvr/img/face.png", 404}},
                                                      "HTTP/1.1 404 Not Found",
                                                      "/kvr/img/face.png"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Several jobs into one server folder, whose villages share the style sheets and images.
struct TSharedJob {
  TArchive Archive;
  int Vid;
  // May be nullptr if nothing changes before the job.
  std::function<void(CompleteArchive&)> Before;  // what changes on the server or the disk
  std::string Watched;                           // an asset target
  // Checked as exactly one request or none, counted within this job alone.
  bool Requested;                                // whether the job asks for it
};

struct TSharedCase {
  const char* Name;
  std::vector<TSharedJob> Jobs;
  // A village verifies when its manifest agrees with the disk, which says nothing about a file
  // being complete: in PlainSkipsADamagedFile the second job records the cut sheet as it finds it.
  std::vector<int> Whole;  // the villages that verify after the last job
};

class CompleteArchiveShared : public CompleteArchive,
                              public testing::WithParamInterface<TSharedCase> {};

void PrintTo(const TSharedCase& c, std::ostream* os) { *os << c.Name; }

TEST_P(CompleteArchiveShared, ALaterJobKeepsEveryWholeVillageWhole) {
  for (const TSharedJob& job : GetParam().Jobs) {
    // An empty std::function throws when called, and several jobs have none.
    if (job.Before) job.Before(*this);
    // The server's list grows over the jobs of the case, so the count below starts at this job's
    // first request.
    const size_t before = Server.Requests().size();
    ASSERT_EQ(Run(job.Archive, job.Vid), "");
    const std::vector<std::string> all = Server.Requests();
    EXPECT_EQ(std::count(all.begin() + before, all.end(), job.Watched), job.Requested ? 1 : 0)
        << "village " << job.Vid << ", " << job.Watched;
    // Checked after each job, since a later one could clear away what an earlier one left.
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  // Waits for the last job on purpose of the rule under test: a later job may rewrite a shared
  // sheet, and the villages that recorded it earlier have to verify with the bytes now on disk.
  for (int vid : GetParam().Whole)
    EXPECT_EQ(CheckVillageManifest(VillageFolder(vid)).Differences.size(), 0u) << "village " << vid;
}

// Both steps are needed: a sheet that is whole on disk would be skipped and the new bytes never
// seen, and damage alone would bring the old bytes back.
const auto ServeOtherSheet = [](CompleteArchive& t) {
  t.Damage("kvr/style.css");
  t.Server.Serve("/kvr/style.css", std::string(StyleSheet) + ".z { color: red }\n");
};

// Each row is one Run, in order, in the same program folder. Both villages use T1/kvr/style.css,
// so the second village normally finds the sheet saved and does not ask for it; hence the false in
// those rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteArchiveShared,
    testing::Values(
        // The first job turns the sheet's lost image into the server's address; the second
        // finds the image back and leaves the sheet as the first one recorded it.
        TSharedCase{"ImageLostThenBack",
                    {{TArchive::Complete, 7,
                      [](CompleteArchive& t) { t.Server.Serve("/kvr/img/bubble.png", "", 404); },
                      "/kvr/style.css", true},
                     {TArchive::Complete, 8,
                      [](CompleteArchive& t) {
                        // Ends the 404 with the same bytes that SetUp serves. The image was not
                        // saved by the first job, so this one asks for it, while the sheet keeps
                        // the server's address for it and both manifests stay valid.
                        t.Server.Serve("/kvr/img/bubble.png", "bytes of /kvr/img/bubble.png");
                      },
                      "/kvr/img/bubble.png", true}},
                    {7, 8}},
        // A sheet of the plain archive keeps its server-absolute references.
        TSharedCase{"PlainThenComplete",
                    {{TArchive::Plain, 7, nullptr, "/kvr/style.css", true},
                     {TArchive::Complete, 8, nullptr, "/kvr/style.css", false}},
                    {7, 8}},
        // A damaged sheet is fetched again though the server now has other bytes; a village
        // that recorded the old ones takes the new ones as found, since a whole village
        // relies on them.
        TSharedCase{"DamagedSheetFetchedAgainWithOtherBytes",
                    {{TArchive::Complete, 7, nullptr, "/kvr/style.css", true},
                     {TArchive::Complete, 8, nullptr, "/kvr/style.css", false},
                     {TArchive::Complete, 7, ServeOtherSheet, "/kvr/style.css", true},
                     {TArchive::Complete, 8, nullptr, "/kvr/style.css", false}},
                    {7, 8}},
        TSharedCase{
            "DamagedImageFetchedAgain",
            {{TArchive::Complete, 7, nullptr, "/kvr/img/face.png", true},
             {TArchive::Complete, 7, [](CompleteArchive& t) { t.Damage("kvr/img/face.png"); },
              "/kvr/img/face.png", true}},
            {7}},
        // The plain archive's rule stands: a file that exists is saved.
        TSharedCase{"PlainSkipsADamagedFile",
                    {{TArchive::Plain, 7, nullptr, "/kvr/style.css", true},
                     {TArchive::Plain, 7, [](CompleteArchive& t) { t.Damage("kvr/style.css"); },
                      "/kvr/style.css", false}},
                    {7}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The stop hook asked during the final pass ends the job wherever it is asked: no manifest,
// no file half written; a new style sheet never stands under its final name before then.
TEST_F(CompleteArchive, AStopInTheFinalPassLeavesNoManifestAndNoHalfFile) {
  // stopAt 0 lets the hook count without stopping, since asked is at least 1 when compared. The
  // first run thus finds out how many questions the final pass has.
  int asked = 0, stopAt = 0;
  // The task is tested first, so questions asked during the downloads are not counted. Both
  // numbers are captured by reference, which lets the loop below set them while the engine keeps
  // the hook.
  const auto hook = [&] {
    return Rig.Engine.Counters().TaskID == TTask::Done && ++asked == stopAt;
  };
  // Set once, although each Run calls Rig.Create(): the hook has to survive that. The check on
  // questions below would fail if it did not.
  Rig.Engine.SetTransferProgress(hook);
  ASSERT_EQ(Run(TArchive::Complete), "");
  const int questions = asked;
  // Without a lower limit the loop could run zero times and the test pass without having stopped
  // anything.
  ASSERT_GT(questions, 10);

  // The loop variable is the one the hook reads, so round n stops the job at question n of its
  // final pass.
  for (stopAt = 1; stopAt <= questions; ++stopAt) {
    SCOPED_TRACE(stopAt);
    // Each round needs a new village. With files of the last round on disk the job would have
    // other work to do, and question n would fall elsewhere.
    std::filesystem::remove_all(Rig.Folder.LogDir());
    asked = 0;
    EXPECT_EQ(Run(TArchive::Complete), SJ("ダウンロードを中止しました。"));
    EXPECT_FALSE(FileExists(VillageFolder(7) + "naveko-village.json"));
    // The first question comes before any sheet has its final form, so this is the one round where
    // the place of both sheets is known.
    if (stopAt == 1) {
      // The sheets still wait for their final form beside the job's journal.
      EXPECT_FALSE(FileExists(Rig.Folder.LogDir() + "T1/kvr/style.css"));
      EXPECT_TRUE(FileExists(JournalSheetFolder(VillageFolder(7)) + "kvr/style.css"));
      EXPECT_TRUE(FileExists(JournalSheetFolder(VillageFolder(7)) + "kvr/more.css"));
    }
    // A job ended by the hook is still held by the engine until the stop button; the next round
    // starts a new one.
    Rig.Engine.StopDownload();
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  // What a kill before the final pass leaves is never taken for a sheet: the next job
  // saves the village whole.
  std::filesystem::remove_all(Rig.Folder.LogDir());
  std::filesystem::create_directories(Rig.Folder.LogDir() + "T1/kvr");
  for (const char* sheet : {"style.css", "more.css"})
    WriteFile(Rig.Folder.LogDir() + "T1/kvr/" + sheet + AtomicTempSuffix, "left by a kill");
  // The loop leaves stopAt at questions + 1, a number that asked, which is not set back here,
  // could still reach. 0 turns the stop off.
  stopAt = 0;
  ASSERT_EQ(Run(TArchive::Complete), "");
  // The text must be the served one and not "left by a kill".
  EXPECT_EQ(Saved("kvr/more.css"), ImportedSheet);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_EQ(CheckVillageManifest(VillageFolder(7)).Differences.size(), 0u);
  EXPECT_TRUE(CheckVillage(VillageFolder(7)).Dead.empty());
}

// Stopped in the wait after any of its requests, the village resumes with the requests it
// had not made: the sheets it held wait again for their final form, what they and the pages
// named is met again, and the final pass and the manifest are those of a whole job.
TEST_F(CompleteArchive, AStoppedVillageResumesWithWhatItsSheetsAndPagesNamed) {
  // A picture of the village that two jobs can be compared by: name and contents of each saved
  // file, then the manifest's entries in their order. The JSON, the .warc.gz and index.html are
  // left out by contents; the manifest's entry for the .warc.gz is kept without its hash.
  const auto tree = [this] {
    std::vector<std::string> files;
    for (const std::string& file : Rig.Folder.LogFiles())
      if (!file.ends_with(".json") && !file.ends_with(".warc.gz") && file != "index.html")
        files.push_back(file + " " + Saved(file.substr(3)));
    const std::optional<TVillageManifest> manifest = ReadVillageManifest(VillageFolder(7));
    // EXPECT and an early return, because ASSERT cannot be used in a lambda that returns a value,
    // and reading an empty optional is undefined.
    EXPECT_TRUE(manifest);
    if (!manifest) return files;
    for (const TManifestFile& file : manifest->Files)
      files.push_back(file.URL + " " + file.Path + " " +
                      (file.Path.ends_with(".warc.gz") ? "" : file.SHA256));
    return files;
  };
  // The run without a stop gives the measure: its requests and its tree. The rounds below use the
  // same engine and call Rig.Start alone.
  ASSERT_EQ(Run(TArchive::Complete), "");
  const std::vector<std::string> all = Server.Requests();
  const std::vector<std::string> whole = tree();
  for (size_t count = 1; count <= all.size(); ++count) {
    SCOPED_TRACE(all[count - 1]);
    std::filesystem::remove_all(Rig.Folder.LogDir());
    // The server's list is never emptied, so the round's stop is put as a total: what was there
    // before plus count.
    const size_t due = Server.Requests().size() + count;
    Rig.Start(7);
    while (Rig.Engine.State().TimerEnabled && Server.Requests().size() < due) Rig.Run(1);
    // Rig.Run(1) above goes tick by tick, so the stop falls in the wait after request number
    // count, before the next one is made.
    Rig.Engine.StopDownload();
    Rig.Start(7);
    ASSERT_EQ(Rig.Run(), "");
    const std::vector<std::string> requests = Server.Requests();
    // robots.txt and the end page are asked for again by each resumed job; then come the requests
    // not yet made. With count 5 the first part got as far as r%2Fs.png, so the list is all[0],
    // all[1] and then all[5], style.css, onwards. The max matters for count 1: without it the end
    // page, all[1], would be expected twice.
    std::vector<std::string> expected = {all[0], all[1]};
    expected.insert(expected.end(), all.begin() + static_cast<long>(std::max<size_t>(count, 2)),
                    all.end());
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(due), requests.end()),
              expected);
    // Same files, same contents and same manifest entries, whatever the point of the stop.
    EXPECT_EQ(tree(), whole);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

}  // namespace
