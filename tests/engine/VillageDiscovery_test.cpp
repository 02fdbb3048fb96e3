// Discovery of a server's villages from its list, on the engine's tick against a loopback
// server: the requests, their times, the villages, and the ways it fails.

#include "engine/VillageDiscovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "EngineRig.h"
#include "VillageServer.h"
#include "config/NVKResourceString.h"

namespace {

// Runs village discovery through the real engine against a loopback server, with list pages built
// so that the right requests, villages and end state can be worked out by hand. The fixture serves
// robots.txt and two list pages, writes an ini naming that server and creates the engine. Discover
// then starts a run and ticks it to its end. The tests compare the server's request record with
// the engine's result, its window output and its return to ready mode. Parameterized cases swap
// the served pages to force each early end, and the last tests cover the page limit and a stop by
// hand.
const std::string kPage1 =
    "<a href=\"?vid=3\">Third</a> <a href=\"?vid=3&amp;cmd=vinfo\">info</a>"
    "<a href=\"./?vid=1#newinfo\">First</a>"
    "<a href=\"?cmd=oldlog\">page 1</a> <a href=\"?cmd=oldlog&amp;pageno=2\">page 2</a>"
    "<a href=\"/other.cgi?cmd=oldlog&amp;pageno=9\">another CGI</a>";
// Village 3 comes back under another title, so a repeat must neither add an entry nor rename the
// first. The link to page 2 has a bare & here and &amp; on the first page; both must come to the
// one target served for pageno=2, or that page would be read twice.
const std::string kPage2 =
    "<a href=\"?vid=2\">Second</a> <a href=\"?vid=3\">Third again</a>"
    "<a href=\"?cmd=oldlog\">page 1</a> <a href=\"?cmd=oldlog&pageno=2\">page 2</a>";

class VillageDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    // This rule covers no list page, so the default setup lets both be read.
    Server.Serve("/robots.txt", "User-agent: *\nDisallow: /kvr/admin/\n");
    Server.Serve("/kvr/?cmd=oldlog", kPage1);
    Server.Serve("/kvr/?cmd=oldlog&pageno=2", kPage2);
    // Notes the engine's tick at the moment a request arrives, which is what lets a test check the
    // spacing. The list is guarded by FTimesLock here and in Times().
    Server.OnRequest = [this](const std::string& target) {
      std::lock_guard lock(FTimesLock);
      FTimes.push_back(target + " at " + std::to_string(Rig.Ticks.load()));
    };
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/"));
    Rig.Create();
  }
  // The discovery run to its end; the message of a failure that ended it, or empty.
  std::string Discover() {
    Rig.Engine.StartDiscovery(Rig.Engine.Servers().at(0));
    return Rig.Run();
  }
  std::vector<int> Vids() const {
    std::vector<int> vids;
    for (const TDiscoveredVillage& v : Rig.Engine.Discovery().Result().Villages)
      vids.push_back(v.Vid);
    return vids;
  }
  std::vector<std::string> Times() {
    std::lock_guard lock(FTimesLock);
    return FTimes;
  }

  TVillageServer Server;
  TEngineRig Rig;
  std::mutex FTimesLock;
  std::vector<std::string> FTimes;
};

// Each list page once, ten seconds apart; the information link, the other CGI and the links
// back to a page read already are no further pages.
TEST_F(VillageDiscovery, ReadsRobotsTxtThenEveryPageOfTheListOnceTenSecondsApart) {
  ASSERT_EQ(Discover(), "");
  // The first request falls on tick 1 and the others 10 ticks apart: 1, 11, 21.
  EXPECT_EQ(Times(), (std::vector<std::string>{"/robots.txt at 1", "/kvr/?cmd=oldlog at 11",
                                               "/kvr/?cmd=oldlog&pageno=2 at 21"}));
  const TDiscoveryResult& result = Rig.Engine.Discovery().Result();
  EXPECT_TRUE(Rig.Engine.Discovery().Found());
  // Villages stand in the order first met: 3 and 1 from the first page, then 2 from the second,
  // whose repeat of 3 adds nothing.
  EXPECT_EQ(Vids(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(result.Villages[0].Title, "Third");
  EXPECT_EQ(result.PagesRead, 2);
  // robots.txt counts as a request but not as a page read, hence 3 against 2.
  EXPECT_EQ(result.Requests, 3);
  EXPECT_EQ(result.SavedWhole(), 0);
  // The end comes a whole interval after the last request, so a job may follow at once.
  EXPECT_EQ(Rig.Ticks, 31);
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_EQ(Rig.Engine.State().Countdown, 10);
  EXPECT_EQ(Rig.Window.Log.back(),
            SJ("村の一覧 2 ページに 3 村がありました。そのうち 0 村は保存済みです。"));
}

struct TFailureCase {
  const char* Name;
  std::string Robots, Page1;
  int Page1Status;
  std::string Error, Information;  // what the error box and the information box show
  std::vector<std::string> Requests;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TFailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class DiscoveryFailure : public VillageDiscovery,
                         public ::testing::WithParamInterface<TFailureCase> {};

// Each ends in ready mode at the request that showed it, with nothing found.
TEST_P(DiscoveryFailure, EndsTheDiscoveryAtOnceWithTheSystemsMessage) {
  const TFailureCase& c = GetParam();
  // These replace what SetUp served for the same targets. Page 2 is still served, so a request for
  // it would succeed and show up in the request list below.
  Server.Serve("/robots.txt", c.Robots);
  Server.Serve("/kvr/?cmd=oldlog", c.Page1, c.Page1Status);
  EXPECT_EQ(Discover(), c.Error);
  // An empty Information means that no box was shown at all, not one box with empty text.
  EXPECT_EQ(Rig.Window.Information, c.Information.empty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.Information});
  EXPECT_EQ(Server.Requests(), c.Requests);
  EXPECT_FALSE(Rig.Engine.Discovery().Found());
  EXPECT_FALSE(Rig.Engine.Discovery().Running());
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_EQ(Rig.Window.Log.back(), SDownloadStopped);
  EXPECT_EQ(Rig.Folder.LogFiles(), std::vector<std::string>{});
}

// An empty robots.txt forbids nothing. In the last case the list page does hold villages, so only
// the robots rule can explain the empty result, and its message goes to the information box while
// Error stays empty.
INSTANTIATE_TEST_SUITE_P(, DiscoveryFailure,
                         testing::Values(TFailureCase{"NotFound",
                                                      "",
                                                      "gone",
                                                      404,
                                                      "HTTP/1.1 404 Not Found",
                                                      "",
                                                      {"/robots.txt", "/kvr/?cmd=oldlog"}},
                                         TFailureCase{"NoVillageLink",
                                                      "",
                                                      "<a href=\"?cmd=rule\">rules</a>",
                                                      200,
                                                      SNoVillageInList,
                                                      "",
                                                      {"/robots.txt", "/kvr/?cmd=oldlog"}},
                                         TFailureCase{
                                             "OnlyAForbiddenPageLeft",
                                             "User-agent: *\nDisallow: /kvr/?cmd=oldlog&pageno=2\n",
                                             "<a href=\"?cmd=oldlog&pageno=2\">2</a>",
                                             200,
                                             SNoVillageInList,
                                             "",
                                             {"/robots.txt", "/kvr/?cmd=oldlog"}},
                                         TFailureCase{"RobotsForbidsTheList",
                                                      "User-agent: *\nDisallow: /kvr/\n",
                                                      kPage1,
                                                      200,
                                                      "",
                                                      SRobotsDenied,
                                                      {"/robots.txt"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A pager that never ends is read to 200 pages of the list, the first and one that robots.txt
// forbids (passed over without a request) among them.
TEST_F(VillageDiscovery, ReadsAtMost200PagesAndNoneThatRobotsTxtForbids) {
  Server.Serve("/robots.txt", "User-agent: *\nDisallow: /kvr/?cmd=oldlog&x=\n");
  // The forbidden link stands before the pager link, so it is met early and takes one of the 200
  // places.
  Server.Serve("/kvr/?cmd=oldlog",
               "<a href=\"?vid=1\">v</a><a href=\"?cmd=oldlog&x=1\">x</a>"
               "<a href=\"?cmd=oldlog&pageno=2\">2</a>");
  // Each page adds one new village and links to the next. Serving up to 210 keeps the pager going
  // past the limit, so the run ends by the limit and not by a missing page.
  for (int p = 2; p <= 210; ++p)
    Server.Serve("/kvr/?cmd=oldlog&pageno=" + std::to_string(p),
                 "<a href=\"?vid=" + std::to_string(p) + "\">v</a><a href=\"?cmd=oldlog&pageno=" +
                     std::to_string(p + 1) + "\">next</a>");
  ASSERT_EQ(Discover(), "");
  const std::vector<std::string> requests = Server.Requests();
  // robots.txt, the first page and 198 more: 200 places less the first page and the forbidden one.
  EXPECT_EQ(requests.size(), 1u + 1u + 198u);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/kvr/?cmd=oldlog&x=1"), 0);
  // 198 pages from pageno=2 on end at 2 + 198 - 1 = 199.
  EXPECT_EQ(requests.back(), "/kvr/?cmd=oldlog&pageno=199");
  EXPECT_EQ(Rig.Engine.Discovery().Result().PagesRead, 199);
  EXPECT_EQ(Rig.Engine.Discovery().Result().Villages.size(), 199u);
}

TEST_F(VillageDiscovery, TheStopButtonEndsItBetweenTwoRequests) {
  Rig.Engine.StartDiscovery(Rig.Engine.Servers().at(0));
  // Tick 1 fetches robots.txt and tick 11 the first list page; the second page would be due at
  // tick 21, so the stop falls in the wait.
  Rig.Run(11);
  Rig.Engine.StopDownload();
  EXPECT_FALSE(Rig.Engine.Discovery().Running());
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_TRUE(Rig.Engine.Ready());
  // Running on after the stop must send nothing more, which the request list then confirms.
  EXPECT_EQ(Rig.Run(), "");
  EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"/robots.txt", "/kvr/?cmd=oldlog"}));
  // The first page had already shown villages 3 and 1, yet a stopped run does not count as found.
  EXPECT_FALSE(Rig.Engine.Discovery().Found());
}

}  // namespace
