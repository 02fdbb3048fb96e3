// Village log pages on the engine: local names, day and page counts, link rewriting, depth
// fixes, and one page processed against a server on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <tuple>

#include "ProgramFolder.h"
#include "RecorderWindow.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"
#include "engine/DownloadJob.h"
#include "engine/DownloadStep.h"
#include "engine/HTMLVLog.h"
#include "engine/PageNames.h"
#include "engine/VLogLinks.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

namespace {

// A program folder, and the parts of a job on a recorder window: the plan, the step with
// its client and policy.
class VLogPage : public ::testing::Test {
 protected:
  VLogPage() {
    settings.SetLogPath(folder.LogDir());
    // With this off, local names keep the percent escapes of the URL; the table of base URLs below
    // shows both forms.
    settings.CompleteArchive = false;
  }

  // The plan of server T1 at serverURL for village vid, moved on as the step would to the
  // given task, sub-task, day and page, then given the last day and page.
  void PlanAt(const std::string& serverURL, int vid, int task, int sub, int turn, int page,
              int lastTurn = 9, int lastPage = 7) {
    TKVRServer server;
    server.ID = "T1";
    server.URL = serverURL;
    TJobPlan& plan = job.Plan();
    plan.StartDownload(server, vid);
    // These limits only steer the walk: 99 days are enough to reach any day in the tables, while 0
    // brings the plan to task 5 quickly.
    plan.SetLastTurn(task == 5 ? 0 : 99);
    // For sub-tasks 2 and 3 the page counter has to stand at page when the pages end, one past the
    // last page. For page 2 the limit is therefore 1.
    plan.SetLastPage(task == 5 ? 0 : sub == 1 ? 99 : page - 1);
    // Day, page and sub-task only matter within task 4; for the others the task number is enough.
    // Task 0 already matches before the first NextTask.
    auto at = [&] {
      const TJobCounters c = plan.Counters();
      return c.TaskID == static_cast<TTask>(task) &&
             (task != 4 ||
              (c.TaskSubID == static_cast<TSubTask>(sub) && c.TurnNo == turn && c.PageNo == page));
    };
    while (!at()) ASSERT_TRUE(plan.NextTask()) << "the plan never reaches " << task;
    // Set after the walk, so that they do not steer it. The defaults 9 and 7 let a test see
    // whether a page changed them.
    plan.SetLastTurn(lastTurn);
    plan.SetLastPage(lastPage);
  }

  // Members are built in this order: the settings need the folder's path, the job needs the
  // window, settings and client, and the step needs the job and robots.
  TProgramFolder folder;
  TRecorderWindow window;
  TNVKIniFile settings{folder.Dir() + "naveko.ini"};
  TNVKHTTP http;
  THTTPRobotsTxt robots{AppUserAgent};
  TDownloadJob job{window, settings, http};
  TDownloadStep step{job, http, robots, [] {}};
};

TEST_F(VLogPage, GetVLogLocalPathNamesEachPageInsideTheVillageFolder) {
  // Only pages of task 4 and sub-task 1 carry the page number in their name. Tasks 0 and 5 have no
  // page of their own and fall back to error.html.
  struct {
    int task, sub, turn, page;
    std::string path;  // below the server's folder
  } cases[] = {
      {2, 1, 0, 1, "game/120/endpage.html"},    {3, 1, 0, 1, "game/120/vinfo.html"},
      {4, 1, 3, 2, "game/120/3_2.html"},        {4, 2, 3, 2, "game/120/3_memo.html"},
      {4, 3, 3, 2, "game/120/3_memohist.html"}, {0, 1, 0, 1, "game/120/error.html"},
      {5, 1, 0, 1, "game/120/error.html"},
  };
  for (const auto& c : cases) {
    PlanAt("http://127.0.0.1:8080/game/index.cgi", 120, c.task, c.sub, c.turn, c.page);
    EXPECT_EQ(job.GetVLogLocalPath(), folder.LogDir() + "T1/" + c.path) << c.task << " " << c.sub;
  }
  // The village number and page name are added to the base path after it has been resolved.
  // "%2e%2e" acts as ".." only once it is decoded: "k vr/x/.." becomes "k vr", while the undecoded
  // form stays a folder name.
  struct {
    std::string baseURL;
    std::string path;
    std::string decodedPath;  // of a complete archive
  } bases[] = {
      {"http://h/", "120/endpage.html", "120/endpage.html"},
      // A ".." that would climb out of the server's folder is dropped; "\\" separates too.
      {"http://h/../../up/", "up/120/endpage.html", "up/120/endpage.html"},
      {"http://h/a\\..\\..\\..\\b/", "b/120/endpage.html", "b/120/endpage.html"},
      // The pages lie beside the assets of the same base, under names decoded alike.
      {"http://h/k%20vr/x/%2e%2e/", "k%20vr/x/%2e%2e/120/endpage.html", "k vr/120/endpage.html"},
  };
  for (const auto& c : bases) {
    EXPECT_EQ(VLogLocalPath(folder.LogDir() + "T1/", c.baseURL, 120, EndPageName, false),
              folder.LogDir() + "T1/" + c.path)
        << c.baseURL;
    EXPECT_EQ(VLogLocalPath(folder.LogDir() + "T1/", c.baseURL, 120, EndPageName, true),
              folder.LogDir() + "T1/" + c.decodedPath)
        << c.baseURL;
  }
}

// The addresses go in unescaped, so a case chooses between "&amp;" and a bare "&" itself.
std::string Links(const std::vector<std::string>& hrefs) {
  std::string text = "<html><body>\n";
  for (const auto& href : hrefs) text += "<a href=\"" + href + "\">x</a>\n";
  return text;
}

TEST_F(VLogPage, FindLastTurnAndFindLastPageReadTheLinks) {
  // The last day is the highest day linked minus one: 0, 5 and 3 give 4. Without a day link the
  // result is -2. An empty "turn=" falls back to "t", and names are matched without regard to
  // case. The page number is not simply the highest: 2, 3, 4, 2 give 2.
  struct {
    std::vector<std::string> hrefs;
    int lastTurn, lastPage;
  } cases[] = {
      {{"?vid=5&amp;turn=0", "?vid=5&amp;turn=5", "?vid=5&amp;turn=3"}, 4, 0},
      {{"?vid=5", "?vid=5&amp;cmd=vinfo", "index.html", ""}, -2, 0},
      {{"?v=5&amp;t=2", "?TURN=3"}, 2, 0},
      {{"?turn=&amp;t=6"}, 5, 0},
      {{"?vid=5&turn=3&pageno=4"}, -2, 0},  // a bare "&" separates nothing
      {{"?pageno=2", "?pageno=3", "?pageno=4", "?pageno=2"}, -2, 2},
      {{"?pageno=1", "?n=3", "?pageno=1"}, -2, 3},
      {{"?turn=1&amp;pageno=3#m"}, 0, 3},
  };
  for (const auto& c : cases) {
    const std::string text = Links(c.hrefs);
    EXPECT_EQ(FindLastTurn(text), c.lastTurn) << text;
    EXPECT_EQ(FindLastPage(text), c.lastPage) << text;
  }
}

TEST_F(VLogPage, ANumberThatIsNoIntegerRaisesTheConversionError) {
  TJobPlan& plan = job.Plan();
  // Known values, to show below that a failed read leaves the plan's counters alone.
  plan.SetLastTurn(7);
  plan.SetLastPage(7);
  // The first link is valid and only the second is not, so one bad number anywhere must fail the
  // whole search and not give a partial result.
  const THTMLVLog page(Links({"?turn=1&amp;pageno=2", "?turn=x&amp;pageno=x"}));
  for (auto find : {&THTMLVLog::FindLastTurn, &THTMLVLog::FindLastPage}) {
    try {
      // The search throws before SetLastTurn is entered, which is why both methods can share this
      // call and the counters stay at 7.
      plan.SetLastTurn((page.*find)());
      ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, FormatS(SInvalidInteger, "x"));
    }
  }
  EXPECT_EQ(plan.Counters().LastTurn, 7);
  EXPECT_EQ(plan.Counters().LastPage, 7);
}

TEST_F(VLogPage, RewriteVLogLinksFollowsTheLinkTable) {
  // A day together with a page wins over cmd, and a day without a page gives page 1 unless cmd is
  // memo or hist. The value of cmd is case-sensitive, the parameter names are not. With a bare "&"
  // the day becomes part of the vid value, so the link goes to endpage.html. An address containing
  // "://" is left alone, and a relative one without a known parameter becomes empty.
  struct {
    std::string href, rewritten;
  } cases[] = {
      {"?vid=120&amp;turn=3&amp;pageno=2", "./3_2.html"},
      {"index.cgi?vid=120&amp;turn=3&amp;cmd=memo", "./3_memo.html"},
      {"?vid=120&amp;turn=3&amp;cmd=hist", "./3_memohist.html"},
      {"?vid=120&amp;turn=3", "./3_1.html"},
      {"?vid=120&amp;turn=3&amp;cmd=vinfo", "./3_1.html"},
      {"?vid=120&amp;cmd=vinfo", "./vinfo.html"},
      {"?vid=120&amp;pageno=2&amp;cmd=vinfo", "./vinfo.html"},
      {"?vid=120", "endpage.html"},
      {"?vid=7", "endpage.html"},
      {"?vid=120&turn=3", "endpage.html"},
      {"?v=1&amp;t=2&amp;n=4", "./2_4.html"},
      {"?VID=1&amp;Turn=2&amp;PageNo=5", "./2_5.html"},
      {"?turn=&amp;t=4&amp;cmd=memo", "./4_memo.html"},
      {"?vid=1&amp;turn=3&amp;cmd=MEMO", "./3_1.html"},
      {"?vid=120&amp;turn=3&amp;pageno=2#m5", "./3_2.html#m5"},
      {"?vid=120#top", "endpage.html#top"},
      {"#top", "#top"},
      {"index.html", ""},
      {"?cmd=memo", ""},
      {"?vid=&amp;v=", ""},
      {"http://other/?vid=1", "http://other/?vid=1"},
      {"x.cgi?u=http://y/&amp;vid=1", "x.cgi?u=http://y/&amp;vid=1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The class attribute in front shows that only the href value is replaced and the rest of the
    // tag is copied.
    EXPECT_EQ(RewriteVLogLinks("<p><a class=\"l\" href=\"" + c.href + "\">x</a></p>"),
              "<p><a class=\"l\" href=\"" + c.rewritten + "\">x</a></p>")
        << c.href;
  }
}

TEST_F(VLogPage, RewriteVLogLinksChangesTheFirstHrefOfEveryATag) {
  // Tags are matched by the text "<a", so "<area" is rewritten too, while "<A" is not. The first
  // text of the form href=" counts, even inside data-href. Values without double quotes and a tag
  // that is never closed stay as they are.
  struct {
    std::string text, rewritten;
  } cases[] = {
      {"<a href=\"?vid=1\">a</a><a name=\"n\">b</a>\n<a href=\"?turn=0\">c</a>",
       "<a href=\"endpage.html\">a</a><a name=\"n\">b</a>\n<a href=\"./0_1.html\">c</a>"},
      {"<a data-href=\"?vid=1\" href=\"?turn=1\">",
       "<a data-href=\"endpage.html\" href=\"?turn=1\">"},
      {"<area href=\"?vid=1\"><A href=\"?vid=1\">",
       "<area href=\"endpage.html\"><A href=\"?vid=1\">"},
      {"<a href=?vid=1><a href='?vid=1'>", "<a href=?vid=1><a href='?vid=1'>"},
      {"<a href=\"?turn=2>3\">", "<a href=\"?turn=2>3\">"},  // the tag ends at the first ">"
      {"<a href=\"?vid=1\"", "<a href=\"?vid=1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteVLogLinks(c.text), c.rewritten) << c.text;
}

// The link table written out plainly, and the walk that changes the text in place.
std::string LinkTableValue(const TURLElements& link) {
  const TNVKHashedStringList q = TURLString::SplitQuery(link, true);
  // A long name that is present but empty counts as missing, so the short name is used:
  // "turn=&amp;t=4" gives day 4.
  auto param = [&](const char* name, const char* shortName) {
    return q.ParamValue(name).empty() ? q.ParamValue(shortName) : q.ParamValue(name);
  };
  const std::string turn = param("turn", "t"), page = param("pageno", "n");
  const std::string cmd = q.ParamValue("cmd"), vid = param("vid", "v");
  std::string value;
  // The order of these branches is the rule. The page is tested before cmd and the day before
  // vinfo, so a link with a day and cmd=vinfo leads to page 1 of that day.
  if (!turn.empty() && !page.empty())
    value = "./" + turn + "_" + page + ".html";
  else if (!turn.empty() && cmd == "memo")
    value = "./" + turn + "_memo.html";
  else if (!turn.empty() && cmd == "hist")
    value = "./" + turn + "_memohist.html";
  else if (!turn.empty())
    value = "./" + turn + "_1.html";
  else if (cmd == "vinfo")
    value = "./vinfo.html";
  else if (!vid.empty())
    value = "endpage.html";
  // The fragment is added even to an empty value, which keeps a plain "#top" as it was.
  if (!link.Fragment.empty()) value += "#" + link.Fragment;
  return value;
}

std::string InPlaceRewriteLinks(std::string text) {
  THTMLElement a, href;
  // The search resumes one character after the start of the tag and not after its end. A "<a"
  // inside the tag, also one that a replacement has just put there, is therefore found as a tag of
  // its own.
  for (FindHTMLElement("a", false, text, 1, a); a.Length > 0;
       FindHTMLElement("a", false, text, a.Position + 1, a)) {
    FindHTMLAttribute("href", a.Text, href);
    // A tag without an href, or with an empty one, has nothing to replace.
    if (href.Length == 0) continue;
    const TURLElements link = SplitURL(href.Text);
    // Both positions count from 1, the tag's within the text and the value's within the tag, so 2
    // is taken off for the 0-based replace: a tag at 11 with its value at 10 gives offset 19.
    if (link.Protocol.empty())
      text.replace(a.Position + href.Position - 2, href.Length, LinkTableValue(link));
  }
  return text;
}

std::string InPlaceFixDepth(const std::string& tag, std::string text, const std::string& attr,
                            const std::string& filter) {
  THTMLElement e;
  for (FindHTMLElement(tag, false, text, 1, e); e.Length > 0;
       FindHTMLElement(tag, false, text, e.Position + 1, e)) {
    // A filter limits the fix to tags that contain this text, so that a link tag is only changed
    // when it loads a stylesheet.
    if (!filter.empty() && e.Text.find(filter) == std::string::npos) continue;
    // The whole tag is searched for "./" before "../" is tried, and one match ends the work on the
    // tag. A later "./" therefore wins over an earlier "../".
    size_t at = e.Text.find(attr + "=\"./");
    if (at != std::string::npos) {
      // The replaced length is the attribute name plus the four characters of ="./ and in the
      // branch below the five of ="../ with the two dots.
      text.replace(e.Position - 1 + at, attr.size() + 4, attr + "=\"../");
    } else if ((at = e.Text.find(attr + "=\"../")) != std::string::npos) {
      text.replace(e.Position - 1 + at, attr.size() + 5, attr + "=\"../../");
    }
  }
  return text;
}

std::string RandomText(std::mt19937& random, const std::vector<std::string>& tokens) {
  std::string text;
  // Gives 1 to 40 tokens. The plain remainder keeps the texts the same everywhere, since the
  // standard fixes the output of mt19937 but not that of the library's distributions.
  const int count = 1 + static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
  return text;
}

TEST_F(VLogPage, RewritingMatchesTheInPlaceWalkAlsoWhenNewValuesHoldTags) {
  // A replaced value that itself holds "<a" is walked again, as the in-place walk does.
  const std::string odd[] = {
      "<a href=\"?turn=<a&amp;vid=1#<a href=\" title=\"?vid=2\">text</a>",
      "<a title=\"<a \" href=\"?vid=1\">",
      "<a href=\"?vid=1#<a\"><a href=\"?turn=1\">",
      "<a href=\"?turn=<a href=&amp;pageno=\">\">",
  };
  for (const auto& text : odd) EXPECT_EQ(RewriteVLogLinks(text), InPlaceRewriteLinks(text));

  // Fragments chosen to build broken markup: tags and quotes that are never closed, values that
  // contain "<a", and "<abbr ", which also begins with "<a".
  const std::vector<std::string> linkTokens = {"<a ",
                                               "href=\"",
                                               "?vid=1",
                                               "&amp;turn=3",
                                               "&amp;pageno=<a",
                                               "&amp;cmd=memo",
                                               "#f",
                                               "#<a href=",
                                               "<a",
                                               "\"",
                                               ">",
                                               "://",
                                               "<abbr ",
                                               "&amp;t=<a href",
                                               "\r\n",
                                               "x"};
  const std::vector<std::string> assetTokens = {
      "<img ",   "src=\"",   "./", "../",    "<img src=\"./",
      "x",       "\"",       ">",  "<link ", "rel=\"stylesheet\" ",
      "href=\"", "<script ", "<"};
  // Tag, attribute and filter for images, stylesheets and scripts, the three kinds of asset that a
  // page queues.
  const std::tuple<std::string, std::string, std::string> depthFixes[] = {
      {"img", "src", ""}, {"link", "href", "rel=\"stylesheet\""}, {"script", "src", ""}};
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 1000; ++round) {
    const std::string links = RandomText(random, linkTokens);
    // Stops at the first difference and prints the text that caused it, instead of reporting a
    // thousand rounds.
    ASSERT_EQ(RewriteVLogLinks(links), InPlaceRewriteLinks(links)) << links;
    const std::string assets = RandomText(random, assetTokens);
    for (const auto& [tag, attr, filter] : depthFixes) {
      ASSERT_EQ(FixAssetPathDepth(tag, assets, attr, filter),
                InPlaceFixDepth(tag, assets, attr, filter))
          << tag << " " << assets;
    }
  }
}

TEST_F(VLogPage, FixAssetPathDepthAddsOneLevelToRelativeAddresses) {
  // A saved page lies in the village's own folder, one level below the base directory, so "./img"
  // must become "../img". Addresses without a leading "./" or "../" are not changed, whether they
  // are plain names, rooted paths or full URLs.
  struct {
    std::string tag, attr, filter, text, fixed;
  } cases[] = {
      {"img", "src", "", "<img src=\"./img/a.png\">", "<img src=\"../img/a.png\">"},
      {"img", "src", "", "<img src=\"../a.png\">", "<img src=\"../../a.png\">"},
      {"img", "src", "", "<img src=\"../../a.png\">", "<img src=\"../../../a.png\">"},
      {"img", "src", "", "<img src=\"img/a.png\"><img src=\"/a.png\"><img src=\"http://h/a.png\">",
       "<img src=\"img/a.png\"><img src=\"/a.png\"><img src=\"http://h/a.png\">"},
      {"img", "src", "", "<img src=\"./a.png\">\n<img alt=\"\" src=\"../b.png\">",
       "<img src=\"../a.png\">\n<img alt=\"\" src=\"../../b.png\">"},
      // Only the first value that begins with "./" (or else "../") changes.
      {"img", "src", "", "<img data-src=\"./x\" src=\"../y\">",
       "<img data-src=\"../x\" src=\"../y\">"},
      {"link", "href", "rel=\"stylesheet\"", "<link rel=\"stylesheet\" href=\"./css/a.css\">",
       "<link rel=\"stylesheet\" href=\"../css/a.css\">"},
      {"link", "href", "rel=\"stylesheet\"", "<link rel=\"icon\" href=\"./a.ico\">",
       "<link rel=\"icon\" href=\"./a.ico\">"},
      {"script", "src", "", "<script src=\"./js/a.js\"></script>",
       "<script src=\"../js/a.js\"></script>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixAssetPathDepth(c.tag, c.text, c.attr, c.filter), c.fixed) << c.text;
}

// One page fetched from a server on loopback and processed.
class ProcessVLogPage : public VLogPage {
 protected:
  ProcessVLogPage() {
    // Stands at task 2, the end page of village 5, on a server that is already running because
    // members are built before this body.
    PlanAt(server.Origin() + "/kvr/index.cgi", 5, 2, 1, 0, 1);
    // A recognisable title, so that a test can tell a page that sets the title from one that
    // leaves it.
    job.SetVTitle("old");
    job.SetReady(false);
    SetCurrentURL(PageURL);
    // Drops the events of the preparation above.
    window.Events.clear();
  }

  // The queue holds entries, then the first is taken as the current URL.
  void SetCurrentURL(const std::string& url, const std::vector<TQueueEntry>& queued = {}) {
    // The page goes in first and is taken at once, so that only the queued entries remain for the
    // step to add to.
    job.Plan().ClearQueue();
    job.Plan().Append({{TQueueKind::VLog, url}});
    job.Plan().Append(queued);
    job.TakeNextURL();
  }

  std::vector<std::string> QueueLines() const {
    std::vector<std::string> lines;
    for (const TQueueEntry& entry : job.Plan().Queue()) lines.push_back(QueueLine(entry));
    return lines;
  }

  // The directory of the server URL, /kvr/, followed by the village number.
  std::string VillageFolder() const { return folder.LogDir() + "T1/kvr/5/"; }

  TVillageServer server;
  // PageURL is built from this and from the server's origin, so it has to stay below both.
  const std::string PageTarget = "/kvr/index.cgi?vid=5";
  const std::string PageURL = server.Origin() + PageTarget;
};

// Sent as CP932 with bare line feeds, with one asset or link of each kind: "./" and "../"
// addresses, a day link with a fragment, and a full URL that must not change.
const std::string EndPage = UTF8ToCP932(
    "<html><head><title>終了 村5</title>\n"
    "<link rel=\"stylesheet\" href=\"./css/v.css\"></head>\n"
    "<body><h2>村5 <b>夜</b>\n</h2>\n"
    "<img src=\"./img/a.png\"><img src=\"../common/b.png\">\n"
    "<a href=\"index.cgi?vid=5&amp;turn=0\">0</a>\n"
    "<a href=\"index.cgi?vid=5&amp;turn=2#m\">2</a>\n"
    "<a href=\"index.cgi?vid=5&amp;cmd=vinfo\">info</a>\n"
    "<a href=\"http://other/\">x</a>\n"
    "<script src=\"./js/s.js\"></script>\n"
    "</body></html>");

TEST_F(ProcessVLogPage, TheEndPageIsSavedWithItsAssetsQueuedAndItsLinksRewritten) {
  server.Serve(PageTarget, EndPage);
  ForceDirectories(folder.LogDir() + "T1/kvr/img");
  // An image already on disk must not be queued again, while its address in the page is still
  // rewritten.
  folder.WriteFile("log/T1/kvr/img/a.png", "saved");
  SetCurrentURL(PageURL, {{TQueueKind::Image, "earlier"}});

  step.ProcessVLogPage();

  // The text is saved with CRLF line ends and a final one is added.
  EXPECT_EQ(ReadFile(VillageFolder() + "endpage.html"),
            UTF8ToCP932("<html><head><title>終了 村5</title>\r\n"
                        "<link rel=\"stylesheet\" href=\"../css/v.css\"></head>\r\n"
                        "<body><h2>村5 <b>夜</b>\r\n</h2>\r\n"
                        "<img src=\"../img/a.png\"><img src=\"../../common/b.png\">\r\n"
                        "<a href=\"./0_1.html\">0</a>\r\n"
                        "<a href=\"./2_1.html#m\">2</a>\r\n"
                        "<a href=\"./vinfo.html\">info</a>\r\n"
                        "<a href=\"http://other/\">x</a>\r\n"
                        "<script src=\"../js/s.js\"></script>\r\n"
                        "</body></html>\r\n"));
  const std::string o = server.Origin();
  // New entries go behind those already waiting, images first, then stylesheets, then scripts.
  // They are resolved against the base URL before the depth fix, so "../common/b.png" becomes
  // /common/b.png and a.png is missing as already saved.
  EXPECT_EQ(QueueLines(), (std::vector<std::string>{
                              "[Image], earlier", "[Image], " + o + "/common/b.png",
                              "[CSS], " + o + "/kvr/css/v.css", "[JS], " + o + "/kvr/js/s.js"}));
  // The title is the inside of the h2 as it was received, with its tags and its bare line feed.
  EXPECT_EQ(job.State().VTitle, UTF8ToCP932("村5 <b>夜</b>\n"));
  // The links name days 0 and 2, and the last day is one less than the highest, 2 - 1 = 1.
  EXPECT_EQ(job.Plan().Counters().LastTurn, 1);
  // Still the value from PlanAt, because the end page does not set the last page.
  EXPECT_EQ(job.Plan().Counters().LastPage, 7);
  EXPECT_EQ(DownloadingURLText(job.State()), SDownloadedMark + PageURL);
  EXPECT_EQ(window.Log,
            (std::vector<std::string>{FormatS(SGetting, PageURL), FormatS(SGot, PageURL),
                                      FormatS(SSaved, VillageFolder() + "endpage.html")}));
  EXPECT_FALSE(job.Ready());
  // Nothing else is on disk: the assets are only queued here, and no temporary file is left.
  EXPECT_EQ(folder.LogFiles(),
            (std::vector<std::string>{"T1/kvr/5/endpage.html", "T1/kvr/img/a.png"}));
}

TEST_F(ProcessVLogPage, OnlyTheEndPageGivesTheTitleAndDaysAndOnlyPageOneThePages) {
  // One text for every task, with a title, day 3 and page 3, so that the task alone decides what
  // is taken from it.
  const std::string page = UTF8ToCP932("<title>終了</title><h2>T</h2>") +
                           Links({"?vid=5&amp;turn=3&amp;pageno=3", "?vid=5&amp;turn=1"});
  server.Serve(PageTarget, page);
  struct {
    int task, sub, pageNo;
    std::string title, file;
    int lastTurn, lastPage;
  } cases[] = {
      {2, 1, 1, "T", "endpage.html", 2, 7},  {3, 1, 1, "old", "vinfo.html", 9, 7},
      {4, 1, 1, "old", "0_1.html", 9, 3},    {4, 1, 2, "old", "0_2.html", 9, 7},
      {4, 2, 2, "old", "0_memo.html", 9, 7}, {4, 3, 2, "old", "0_memohist.html", 9, 7},
  };
  for (const auto& c : cases) {
    // Also resets the last day and page to 9 and 7 after the previous case.
    PlanAt(server.Origin() + "/kvr/index.cgi", 5, c.task, c.sub, 0, c.pageNo);
    job.SetVTitle("old");
    SetCurrentURL(PageURL);
    step.ProcessVLogPage();
    EXPECT_EQ(job.State().VTitle, c.title) << c.file;
    EXPECT_EQ(job.Plan().Counters().LastTurn, c.lastTurn) << c.file;
    EXPECT_EQ(job.Plan().Counters().LastPage, c.lastPage) << c.file;
    EXPECT_TRUE(FileExists(VillageFolder() + c.file)) << c.file;
  }
}

TEST_F(ProcessVLogPage, FailuresSaveNothingAndStopTheJobOnlyForTheRequestAndTheEndCheck) {
  // The title does contain the word for "ended", but behind the village name, and that is not
  // accepted as an ended village.
  const std::string notEnded = UTF8ToCP932("<title>村5 終了</title><img src=\"a.png\">");
  // Passes the end check and fails later at the day number, when the title is already set and the
  // image already queued.
  const std::string badDay =
      UTF8ToCP932("<title>終了</title><h2>T</h2><img src=\"a.png\">") + Links({"?turn=x"});
  struct {
    std::string name, body;
    int status = 200;
    bool robotsDenied = false, folderInTheWay = false;
    std::string message;  // the start of the failure's message; empty: no failure
    bool stopped = false;
    std::string title;
    // The entries that the page added before it failed. The folder case has all 4, since a.png is
    // not on disk in this test.
    size_t queued = 0;
  } cases[] = {
      {"not ended", notEnded, 200, false, false, SNotEndedVLog, true, "old", 0},
      {"day number x", badDay, 200, false, false, FormatS(SInvalidInteger, "x"), false, "T", 1},
      {"not found", EndPage, 404, false, false, "HTTP/1.1 404", true, "old", 0},
      {"folder in the way", EndPage, 200, false, true,
       FormatS(SFCreateError, folder.LogDir() + "T1/kvr/5/endpage.html", ""), false,
       UTF8ToCP932("村5 <b>夜</b>\n"), 4},
      {"robots.txt forbids the page", EndPage, 200, true, false, "", true, "old", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files from an earlier case would keep assets from being queued and could pass for the result
    // of this one.
    std::filesystem::remove_all(folder.LogDir());
    job.SetReady(false);
    job.SetVTitle("old");
    SetCurrentURL(PageURL, {{TQueueKind::JS, "earlier"}});
    // The rules are read anew for every case; the empty text denies nothing.
    robots.Parse(c.robotsDenied ? "User-agent: *\nDisallow: /kvr/\n" : "");
    window.Information.clear();
    // The server's list grows over all cases, so only the difference is checked below.
    const size_t requests = server.Requests().size();
    server.Serve(PageTarget, c.body, c.status);
    // A folder with the name of the page makes creating the file fail after the page was fetched
    // and read.
    if (c.folderInTheWay) ForceDirectories(VillageFolder() + "endpage.html");

    std::string message;
    try {
      step.ProcessVLogPage();
    } catch (const Exception& e) {
      message = e.Message;
    }
    // Only the start is compared, because the rest of a message may come from the system or the
    // server.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    // An empty expected start would match any message, so this makes sure that no failure was
    // raised where none is expected.
    EXPECT_EQ(message.empty(), c.message.empty()) << message;
    EXPECT_EQ(job.Ready(), c.stopped);
    EXPECT_EQ(job.State().VTitle, c.title);
    // Stopping the job empties the queue, including the entry that was waiting. Otherwise that
    // entry stays, along with those the page added: for the bad day number 1 + 1 = 2.
    EXPECT_EQ(job.Plan().Queue().size(), c.stopped ? 0 : 1 + c.queued);
    EXPECT_FALSE(FileExists(VillageFolder() + "endpage.html"));
    // A failed save must not leave its temporary file behind either.
    EXPECT_FALSE(std::filesystem::exists(VillageFolder() + "endpage.html" + AtomicTempSuffix));
    EXPECT_EQ(window.Information, c.robotsDenied ? std::vector<std::string>{SRobotsDenied}
                                                 : std::vector<std::string>{});
    // A page that robots.txt forbids is refused before a request is made; the other cases make
    // exactly one.
    EXPECT_EQ(server.Requests().size(), requests + (c.robotsDenied ? 0 : 1));
    if (c.robotsDenied) {
      // The URL is shown without the mark for a finished download.
      EXPECT_EQ(DownloadingURLText(job.State()), PageURL);
    }
    if (c.stopped) {
      // The note about the stop is the last line logged, after any about the page.
      EXPECT_EQ(window.Log.back(), SDownloadStopped);
    }
  }
}

}  // namespace
