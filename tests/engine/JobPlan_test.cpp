// The job plan: the village URL, the client's settings at job start, the task counters and
// the queue lines, the mode switch and the start and stop button.

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "NVKHTTP.h"
#include "NVKSysUtils.h"
#include "VillageServer.h"

namespace {

class JobPlan : public testing::Test {
 protected:
  void SetUp() override {
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", "http://127.0.0.1:9/kvr/index.cgi"));
    Rig.Create();
  }

  TKVRServer Server(const std::string& url, int filterLayout = 0) const {
    TKVRServer server = Rig.Engine.FIniFile->Servers.at(0);
    server.URL = url;
    server.FilterLayout = filterLayout;
    return server;
  }

  TEngineRig Rig;
};

TEST_F(JobPlan, BuildsTheVillageURLAndItsBaseDirectory) {
  struct {
    const char* ServerURL;
    int Vid;
    const char* VillageURL;
    const char* BaseURL;
  } cases[] = {
      {"http://h/kvr/index.cgi", 5, "http://h/kvr/index.cgi?vid=5", "http://h/kvr/"},
      {"http://h/kvr/index.cgi?", 5, "http://h/kvr/index.cgi?vid=5", "http://h/kvr/"},
      {"http://h/kvr/index.cgi?a=1", 5, "http://h/kvr/index.cgi?a=1&vid=5", "http://h/kvr/"},
      {"http://h/kvr/", -3, "http://h/kvr/?vid=-3", "http://h/kvr/"},
      {"h:8080/a/./b/index.cgi#top", 0, "http://h:8080/a/b/index.cgi#top?vid=0",
       "http://h:8080/a/b/"},
      {"?x", 1, "http:///?x?vid=1", "http:///"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ServerURL);
    Rig.Engine.StartDownload(Server(c.ServerURL), c.Vid);
    EXPECT_EQ(Rig.Engine.State.EditURL, c.VillageURL);
    EXPECT_EQ(Rig.Engine.FBaseURL, c.BaseURL);
  }
  EXPECT_EQ(Rig.Window.Events.back(), "Repaint EditURL");
}

TEST_F(JobPlan, GivesTheClientAFreshCookieStoreWithTheFilterCookiesAndTheProxy) {
  struct {
    int FilterLayout;
    const char* Layout;
    const char* Fixed;
  } cases[] = {{0, "0", "0"}, {1, "1", "0"}, {2, "1", "1"}, {3, "0", "0"}, {-1, "0", "0"}};
  TNVKHTTP& http = *Rig.Engine.FHTTP;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FilterLayout);
    http.CookieManager->AddCookie({"session", "old", "h:8080", "/", false, false, 0});
    http.AllowCookies = false;
    Rig.Engine.StartDownload(Server("http://h:8080/kvr/index.cgi", c.FilterLayout), 5);
    const std::vector<TNVKCookie>& cookies = http.CookieManager->Cookies();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].Name + "=" + cookies[0].Value, std::string("layoutfilter=") + c.Layout);
    EXPECT_EQ(cookies[1].Name + "=" + cookies[1].Value, std::string("fixedfilter=") + c.Fixed);
    EXPECT_EQ(cookies[0].Domain, "h:8080");
    EXPECT_EQ(cookies[0].Path, "/kvr");
    EXPECT_TRUE(http.AllowCookies);
  }

  TNVKIniFile& ini = *Rig.Engine.FIniFile;
  ini.ProxyAddress = "proxy";
  ini.ProxyPort = 3128;
  ini.ProxyUserName = "user";
  ini.ProxyPassword = "secret";
  ini.ProxyEnabled = true;
  Rig.Engine.StartDownload(Server("http://h/"), 5);
  EXPECT_EQ(http.ProxyParams.ProxyServer, "proxy");
  EXPECT_EQ(http.ProxyParams.ProxyPort, 3128);
  EXPECT_EQ(http.ProxyParams.ProxyUsername, "user");
  EXPECT_EQ(http.ProxyParams.ProxyPassword, "secret");
  ini.ProxyEnabled = false;
  Rig.Engine.StartDownload(Server("http://h/"), 5);
  EXPECT_EQ(http.ProxyParams.ProxyServer, "");
  EXPECT_EQ(http.ProxyParams.ProxyPort, 0);
  EXPECT_EQ(http.ProxyParams.ProxyPassword, "");
}

// Plans a job as the step does, with the last day and page that the pages would give.
std::vector<std::string> PlanJob(TDownloadEngine& engine, int lastTurn,
                                 const std::vector<int>& lastPages,
                                 std::vector<int>* memoPageNos = nullptr) {
  std::vector<std::string> lines;
  for (;;) {
    engine.NextTask();
    engine.AddTaskURLs();
    if (engine.FTaskID == 5) break;
    std::string tag = engine.TakeNextURL();
    lines.push_back(tag + engine.State.EditDownloadingURL);
    if (engine.FTaskID == 2) engine.FLastTurn = lastTurn;
    if (engine.FTaskID == 4 && engine.FTaskSubID == 1 && engine.FPageNo == 1)
      engine.FLastPage = lastPages.at(engine.FTurnNo);
    if (engine.FTaskID == 4 && engine.FTaskSubID == 2 && memoPageNos)
      memoPageNos->push_back(engine.FPageNo);
  }
  return lines;
}

TEST_F(JobPlan, PlansTheTasksOfAJobInOrder) {
  Rig.Engine.StartDownload(Server("http://h/kvr/index.cgi"), 5);
  EXPECT_EQ(Rig.Window.Events[Rig.Window.Events.size() - 2], "Counters 5 0 0 1 1");
  const std::string v = "[VLog], http://h/kvr/index.cgi?vid=5";
  std::vector<int> memoPageNos;
  EXPECT_EQ(PlanJob(Rig.Engine, 1, {0, 2}, &memoPageNos),
            (std::vector<std::string>{
                "[robots], http://h/robots.txt", v, v + "&cmd=vinfo",
                v + "&turn=0&move=page&pageno=1&row=200", v + "&turn=0&row=200&cmd=memo",
                v + "&turn=0&row=200&cmd=hist", v + "&turn=1&move=page&pageno=1&row=200",
                v + "&turn=1&move=page&pageno=2&row=200", v + "&turn=1&row=200&cmd=memo",
                v + "&turn=1&row=200&cmd=hist"}));
  EXPECT_EQ(memoPageNos, (std::vector<int>{2, 3}));
  EXPECT_EQ(Rig.Window.Events.back(), "Counters 5 5 2 1 1");
  EXPECT_EQ(Rig.Engine.FTurnNo, 2);

  // Past the last task nothing moves and nothing is shown.
  const size_t events = Rig.Window.Events.size();
  Rig.Engine.NextTask();
  EXPECT_EQ(Rig.Engine.FTaskID, 5);
  EXPECT_EQ(Rig.Window.Events.size(), events);
}

TEST_F(JobPlan, FetchesDayZeroWhateverTheLastDayIs) {
  Rig.Engine.StartDownload(Server("http://h/a.cgi"), 1);
  const std::string v = "[VLog], http://h/a.cgi?vid=1";
  EXPECT_EQ(
      PlanJob(Rig.Engine, -2, {1}),
      (std::vector<std::string>{"[robots], http://h/robots.txt", v, v + "&cmd=vinfo",
                                v + "&turn=0&move=page&pageno=1&row=200",
                                v + "&turn=0&row=200&cmd=memo", v + "&turn=0&row=200&cmd=hist"}));
}

TEST_F(JobPlan, ExpandsTheServersFormatsOrFailsBeforeAppending) {
  TKVRServer server = Server("http://h/a.cgi");
  server.QueryPageNo = "move=page";
  Rig.Engine.StartDownload(server, 1);
  Rig.Engine.FTaskID = 4;
  Rig.Engine.AddTaskURLs();
  EXPECT_EQ(Rig.Engine.State.REditDownloadList.back(),
            "[VLog], http://h/a.cgi?vid=1&turn=0&move=page&row=1");

  server.QueryTurn = "turn=%s";
  Rig.Engine.StartDownload(server, 1);
  Rig.Engine.FTaskID = 4;
  const auto queue = Rig.Engine.State.REditDownloadList;
  EXPECT_THROW(Rig.Engine.AddTaskURLs(), EConvertError);
  EXPECT_EQ(Rig.Engine.State.REditDownloadList, queue);
}

TEST_F(JobPlan, TakesTheTagUpToTheFirstSeparator) {
  struct {
    const char* Line;
    const char* Tag;
    const char* URL;
  } cases[] = {{"[Image], http://h/a.png", "[Image], ", "http://h/a.png"},
               {"http://h/a.png", "", "http://h/a.png"},
               {"[CSS], http://h/x], y.css", "[CSS], ", "http://h/x], y.css"},
               {"[JS], ", "[JS], ", ""}};
  for (const auto& c : cases) {
    Rig.Engine.State.REditDownloadList = {c.Line, "next"};
    EXPECT_EQ(Rig.Engine.TakeNextURL(), c.Tag) << c.Line;
    EXPECT_EQ(Rig.Engine.State.EditDownloadingURL, c.URL) << c.Line;
    EXPECT_EQ(Rig.Engine.State.REditDownloadList, std::deque<std::string>{"next"});
  }
}

TEST_F(JobPlan, SwitchesTheModeAndAlwaysLeavesTheTimerOff) {
  const TMainWindowState& state = Rig.Engine.State;
  for (bool ready : {false, true}) {
    Rig.Engine.SetTimer(true);
    Rig.Window.Events.clear();
    Rig.Engine.SetReady(ready);
    EXPECT_EQ(Rig.Engine.FReady, ready);
    EXPECT_EQ(state.ButtonExecuteDLCaption, SJ(ready ? "実　行" : "中　止"));
    EXPECT_EQ(state.ButtonExecuteDLHint, SJ(ready ? "ダウンロードを実行" : "ダウンロードを中止"));
    EXPECT_EQ(state.ComboServerNameEnabled, ready);
    EXPECT_EQ(state.EditVidEnabled, ready);
    EXPECT_FALSE(state.TimerDownloadIntervalEnabled);
    EXPECT_EQ(Rig.Window.Events, (std::vector<std::string>{"Repaint ComboServerName",
                                                           "Repaint EditVid", "Timer off"}));
  }
}

TEST_F(JobPlan, TheButtonWithAVillageNumberThatIsNoIntegerLeavesTheWindowReady) {
  Rig.Engine.State.EditVid = "abc";
  EXPECT_EQ(TEngineRig::ErrorOf([&] { Rig.Engine.ActExecuteDLExecute(); }),
            SJ("'abc' は整数ではありません"));
  EXPECT_TRUE(Rig.Engine.FReady);
  EXPECT_EQ(Rig.Engine.State.ButtonExecuteDLCaption, SJ("実　行"));
  EXPECT_TRUE(Rig.Engine.State.EditVidEnabled);
  EXPECT_FALSE(Rig.Engine.State.TimerDownloadIntervalEnabled);
  EXPECT_TRUE(Rig.Window.Log.empty());

  // The number mended, the same button starts the job.
  Rig.Engine.State.EditVid = "5";
  Rig.Engine.ActExecuteDLExecute();
  EXPECT_FALSE(Rig.Engine.FReady);
  EXPECT_EQ(Rig.Engine.FVid, 5);
}

TEST_F(JobPlan, TheProgramStartsReadyAndWritesItsSettingsFileOnce) {
  TEngineRig rig;
  rig.Create();
  const TMainWindowState& state = rig.Engine.State;
  EXPECT_TRUE(FileExists(rig.Folder.Dir() + "naveko.ini"));
  EXPECT_EQ(rig.Engine.FIniFile->Servers.at(0).ID, "HN");
  EXPECT_EQ(state.EditInterval, "10");
  EXPECT_EQ(state.EditVid, "1");
  EXPECT_EQ(state.ComboServerNameIndex, 0);
  EXPECT_TRUE(state.EditURL.empty() && state.EditVTitle.empty() &&
              state.EditDownloadingURL.empty());
  EXPECT_EQ(state.ButtonExecuteDLCaption, SJ("実　行"));
  EXPECT_FALSE(state.TimerDownloadIntervalEnabled);
  EXPECT_TRUE(rig.Window.Log.empty());
}

class DownloadStepLines : public testing::Test {
 protected:
  void SetUp() override {
    Server.ServeVillage();
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
    Rig.Create();
    Rig.Engine.StartDownload(Rig.Engine.FIniFile->Servers.at(0), 5);
    Rig.Engine.SetReady(false);
  }

  TVillageServer Server;
  TEngineRig Rig;
};

TEST_F(DownloadStepLines, AnEmptyURLIsLoggedAndTheNextLineTakenInTheSameStep) {
  Rig.Engine.State.REditDownloadList = {
      "[Image], ", "http://127.0.0.1:" + std::to_string(Server.Port()) + "/kvr/img/a.png"};
  Rig.Engine.State.EditInterval = "0";
  Rig.Engine.TimerDownloadIntervalTimer();
  EXPECT_EQ(Rig.Window.Log.front(), SJ("URLが空です。"));
  EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/kvr/img/a.png"});
  EXPECT_EQ(Rig.Engine.State.EditInterval, "10");
  EXPECT_TRUE(Rig.Engine.State.TimerDownloadIntervalEnabled);
}

TEST_F(DownloadStepLines, ATagInAnotherCaseIsAnAsset) {
  Rig.Engine.State.REditDownloadList = {"[vlog], " + Server.Origin() + "/kvr/img/a.png"};
  Rig.Engine.DownloadStep();
  EXPECT_EQ(ReadFileBytes(Rig.Folder.LogDir() + "T1/kvr/img/a.png"), ReadTestData("village/a.png"));
}

TEST_F(DownloadStepLines, AnAssetWhosePathIsAFolderCannotBeSavedAndKeepsTheJobRunning) {
  Rig.Engine.State.REditDownloadList = {"[CSS], " + Server.Origin() + "/kvr/", "[JS], x"};
  const std::string error = TEngineRig::ErrorOf([&] { Rig.Engine.DownloadStep(); });
  EXPECT_EQ(error.find(
                FormatS(SJ("ファイル \"%s\" を作成できません。"), Rig.Folder.LogDir() + "T1/kvr/")),
            0u)
      << error;
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_FALSE(Rig.Engine.FReady);
  EXPECT_EQ(Rig.Engine.State.REditDownloadList, std::deque<std::string>{"[JS], x"});
}

}  // namespace
