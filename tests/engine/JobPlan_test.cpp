// The job plan: the village URL, the client's settings at job start, the task counters and
// the queue entries, the mode switch and the start and stop button.

#include <gtest/gtest.h>

#include <optional>

#include "EngineRig.h"
#include "SavedLibrary.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "config/NVKConst.h"
#include "config/NVKSysUtils.h"
#include "engine/BatchJob.h"
#include "engine/DownloadJob.h"
#include "engine/DownloadStep.h"
#include "net/NVKHTTP.h"
#include "net/RobotsTxt.h"

namespace {

// The job is driven through TDownloadJob on a real engine rig, and the tests read the result from
// Job->Plan() and from the events that the window records. The job can only be built in SetUp,
// because it takes the engine's settings, and those are used after Rig.Create().
class JobPlan : public testing::Test {
 protected:
  void SetUp() override {
    // The settings file has to be written before Create, so that T1 is the engine's first server.
    // Server() relies on that when it copies the record at index 0.
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", "http://127.0.0.1:9/kvr/index.cgi"));
    Rig.Create();
    Job.emplace(Rig.Window, Rig.Engine.Settings(), HTTP);
  }

  // Returns a changed copy of the engine's first record, so a case can set its own URL and filter
  // layout without touching the engine's list.
  TKVRServer Server(const std::string& url, int filterLayout = 0) const {
    TKVRServer server = Rig.Engine.Servers().at(0);
    server.URL = url;
    server.FilterLayout = filterLayout;
    return server;
  }

  // The job's parts on the rig's window and settings, with a client of their own.
  TEngineRig Rig;
  TNVKHTTP HTTP;
  std::optional<TDownloadJob> Job;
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
    Job->StartDownload(Server(c.ServerURL), c.Vid);
    EXPECT_EQ(Job->Plan().VillageURL(), c.VillageURL);
    EXPECT_EQ(Job->Plan().BaseURL(), c.BaseURL);
  }
  // A job start ends with the repaint of the URL, so the counters event comes just before it. The
  // next tests depend on this order.
  EXPECT_EQ(Rig.Window.Events.back(), "Repaint EditURL");
}

TEST_F(JobPlan, GivesTheClientAFreshCookieStoreWithTheFilterCookiesAndTheProxy) {
  // Only the values 1 and 2 turn a filter on: 1 sets layoutfilter alone and 2 sets both cookies.
  // The other values tried here, 0, 3 and -1, send both as "0".
  struct {
    int FilterLayout;
    const char* Layout;
    const char* Fixed;
  } cases[] = {{0, "0", "0"}, {1, "1", "0"}, {2, "1", "1"}, {3, "0", "0"}, {-1, "0", "0"}};
  TNVKHTTP& http = HTTP;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FilterLayout);
    // Each round starts with a leftover cookie for the same host and with cookies switched off.
    // The start of the job has to undo both, or the count of 2 and the AllowCookies check below
    // fail.
    http.Cookies().AddCookie({"session", "old", "h:8080", "/", false, false, 0});
    TNVKHTTPOptions noCookies = http.Options();
    noCookies.AllowCookies = false;
    http.SetOptions(noCookies);
    Job->StartDownload(Server("http://h:8080/kvr/index.cgi", c.FilterLayout), 5);
    const std::vector<TNVKCookie>& cookies = http.Cookies().Cookies();
    // An ASSERT, because the lines below index the first two cookies and would read past the end
    // of a shorter list.
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].Name + "=" + cookies[0].Value, std::string("layoutfilter=") + c.Layout);
    EXPECT_EQ(cookies[1].Name + "=" + cookies[1].Value, std::string("fixedfilter=") + c.Fixed);
    EXPECT_EQ(cookies[0].Domain, "h:8080");
    EXPECT_EQ(cookies[0].Path, "/kvr");
    EXPECT_TRUE(http.Options().AllowCookies);
  }

  // The settings are changed through a reference after the job was built. The proxy must therefore
  // be read at each StartDownload and not once in the constructor.
  TNVKIniFile& ini = Rig.Engine.Settings();
  ini.ProxyAddress = "proxy";
  ini.ProxyPort = 3128;
  ini.ProxyUserName = "user";
  ini.ProxyPassword = "secret";
  ini.ProxyEnabled = true;
  Job->StartDownload(Server("http://h/"), 5);
  EXPECT_EQ(http.Options().ProxyParams.ProxyServer, "proxy");
  EXPECT_EQ(http.Options().ProxyParams.ProxyPort, 3128);
  EXPECT_EQ(http.Options().ProxyParams.ProxyUsername, "user");
  EXPECT_EQ(http.Options().ProxyParams.ProxyPassword, "secret");
  // The address, port and password are still in the settings here. The switch alone must empty the
  // client's proxy values, including those left by the previous job.
  ini.ProxyEnabled = false;
  Job->StartDownload(Server("http://h/"), 5);
  EXPECT_EQ(http.Options().ProxyParams.ProxyServer, "");
  EXPECT_EQ(http.Options().ProxyParams.ProxyPort, 0);
  EXPECT_EQ(http.Options().ProxyParams.ProxyPassword, "");
}

// Plans a job as the step does, with the last day and page that the pages would give.
std::vector<std::string> PlanJob(TDownloadJob& job, int lastTurn, const std::vector<int>& lastPages,
                                 std::vector<int>* memoPageNos = nullptr) {
  std::vector<std::string> lines;
  TJobPlan& plan = job.Plan();
  // Each round plans one task and takes the one entry it queued. The last day and page are then
  // filled in at the point where the real step would have read them from the fetched page, before
  // the next call to PlanNextTask needs them.
  for (;;) {
    job.PlanNextTask();
    if (plan.Task() == TTask::Done) break;
    lines.push_back(QueueLine(job.TakeNextURL()));
    const TJobCounters c = plan.Counters();
    // The last day comes from the end page, so it is set after that page's entry was taken and
    // before the first day begins.
    if (c.TaskID == TTask::EndPage) plan.SetLastTurn(lastTurn);
    // The last page is learnt from page 1 of each day. The at() throws if the plan reaches a day
    // for which the caller gave no page count.
    if (c.TaskID == TTask::Days && c.TaskSubID == TSubTask::Page && c.PageNo == 1)
      plan.SetLastPage(lastPages.at(c.TurnNo));
    // Records where the page counter stands once the pages of a day are done.
    if (c.TaskID == TTask::Days && c.TaskSubID == TSubTask::Memo && memoPageNos)
      memoPageNos->push_back(c.PageNo);
  }
  return lines;
}

TEST_F(JobPlan, PlansTheTasksOfAJobInOrder) {
  Job->StartDownload(Server("http://h/kvr/index.cgi"), 5);
  // The event before the final repaint shows the counters at their start: village 5, task 0, day
  // 0.
  EXPECT_EQ(Rig.Window.Events[Rig.Window.Events.size() - 2], "Counters 5 0 0 1 1");
  const std::string v = "[VLog], http://h/kvr/index.cgi?vid=5";
  std::vector<int> memoPageNos;
  // The last day is 1, with last pages 0 and 2. Day 0 still gets its page 1, day 1 gets pages 1
  // and 2, and each day ends with its memo and its hist entry.
  EXPECT_EQ(PlanJob(*Job, 1, {0, 2}, &memoPageNos),
            (std::vector<std::string>{
                "[robots], http://h/robots.txt", v, v + "&cmd=vinfo",
                v + "&turn=0&move=page&pageno=1&row=200", v + "&turn=0&row=200&cmd=memo",
                v + "&turn=0&row=200&cmd=hist", v + "&turn=1&move=page&pageno=1&row=200",
                v + "&turn=1&move=page&pageno=2&row=200", v + "&turn=1&row=200&cmd=memo",
                v + "&turn=1&row=200&cmd=hist"}));
  // The page counter stops one past the last page fetched: day 0 fetched page 1 and leaves 2, day
  // 1 fetched page 2 and leaves 3.
  EXPECT_EQ(memoPageNos, (std::vector<int>{2, 3}));
  EXPECT_EQ(Rig.Window.Events.back(), "Counters 5 5 2 1 1");
  // The day counter likewise ends one past the last day, 1 + 1 = 2.
  EXPECT_EQ(Job->Plan().Counters().TurnNo, 2);

  // Past the last task nothing moves and nothing is shown.
  const size_t events = Rig.Window.Events.size();
  Job->PlanNextTask();
  EXPECT_EQ(Job->Plan().Task(), TTask::Done);
  EXPECT_EQ(Rig.Window.Events.size(), events);
}

// A last day of -2 is what FindLastTurn returns for a page without day links. Day 0 must be
// planned even then, so the limit may only be compared after a day is finished.
TEST_F(JobPlan, FetchesDayZeroWhateverTheLastDayIs) {
  Job->StartDownload(Server("http://h/a.cgi"), 1);
  const std::string v = "[VLog], http://h/a.cgi?vid=1";
  EXPECT_EQ(
      PlanJob(*Job, -2, {1}),
      (std::vector<std::string>{"[robots], http://h/robots.txt", v, v + "&cmd=vinfo",
                                v + "&turn=0&move=page&pageno=1&row=200",
                                v + "&turn=0&row=200&cmd=memo", v + "&turn=0&row=200&cmd=hist"}));
}

// The plan moved on to the first page of day 0.
void StartAtTheDays(TJobPlan& plan, const TKVRServer& server) {
  // NextTask only moves the counters. The queue entry for day 0 is left to AddTaskURLs, which the
  // test calls itself.
  plan.StartDownload(server, 1);
  while (plan.Task() != TTask::Days) plan.NextTask();
}

TEST_F(JobPlan, ExpandsTheServersFormatsOrFailsBeforeAppending) {
  TKVRServer server = Server("http://h/a.cgi");
  // The numbers for day, page and rows are handed out in order to the placeholders present.
  // Without one in the page part, the row part takes the page number, so the URL ends in "row=1"
  // and not in "row=200".
  server.QueryPageNo = "move=page";
  TJobPlan plan;
  StartAtTheDays(plan, server);
  plan.AddTaskURLs();
  EXPECT_EQ(QueueLine(plan.Queue().back()), "[VLog], http://h/a.cgi?vid=1&turn=0&move=page&row=1");

  server.QueryTurn = "turn=%s";
  StartAtTheDays(plan, server);
  // A copy taken before the failing call. Comparing it afterwards proves that the format is
  // expanded in full before anything is appended.
  const auto queue = plan.Queue();
  EXPECT_THROW(plan.AddTaskURLs(), EConvertError);
  EXPECT_EQ(plan.Queue(), queue);
}

TEST_F(JobPlan, TakesTheFirstEntryAsTheCurrentURLAndShowsItWithItsTag) {
  // Kind and URL are kept apart in the entry, and the tag is only added for display. A URL that
  // itself holds "], " or is empty therefore comes back unchanged.
  struct {
    TQueueKind Kind;
    const char* URL;
    const char* Line;
  } cases[] = {{TQueueKind::Image, "http://h/a.png", "[Image], http://h/a.png"},
               {TQueueKind::CSS, "http://h/x], y.css", "[CSS], http://h/x], y.css"},
               {TQueueKind::JS, "", "[JS], "},
               {TQueueKind::Robots, "http://h/robots.txt", "[robots], http://h/robots.txt"},
               {TQueueKind::VLog, "http://h/?vid=1", "[VLog], http://h/?vid=1"}};
  const TQueueEntry next{TQueueKind::Image, "next"};
  for (const auto& c : cases) {
    // The previous round left its second entry in the queue, so it is emptied before the new pair
    // goes in.
    Job->Plan().ClearQueue();
    Job->Plan().Append({{c.Kind, c.URL}, next});
    // The line is read before TakeNextURL, which removes the front entry.
    EXPECT_EQ(QueueLine(Job->Plan().Queue().front()), c.Line);
    EXPECT_EQ(Job->TakeNextURL().Kind, c.Kind) << c.Line;
    EXPECT_EQ(Job->State().CurrentURL, c.URL) << c.Line;
    EXPECT_EQ(Job->Plan().Queue(), std::deque<TQueueEntry>{next});
  }
}

TEST_F(JobPlan, SwitchesTheModeAndAlwaysLeavesTheTimerOff) {
  for (bool ready : {false, true}) {
    // The timer is switched on first, so that the "off" seen below must come from SetReady, in
    // both modes.
    Job->SetTimer(true);
    // Drops the events of SetTimer itself, because the whole list is compared below.
    Rig.Window.Events.clear();
    Job->SetReady(ready);
    EXPECT_EQ(Job->Ready(), ready);
    EXPECT_EQ(ExecuteButtonCaption(Job->Ready()), SJ(ready ? "実　行" : "中　止"));
    EXPECT_EQ(ExecuteButtonHint(Job->Ready()),
              SJ(ready ? "ダウンロードを実行" : "ダウンロードを中止"));
    EXPECT_FALSE(Job->State().TimerEnabled);
    EXPECT_EQ(Rig.Window.Events, (std::vector<std::string>{"Repaint ComboServerName",
                                                           "Repaint EditVid", "Timer off"}));
  }
}

TEST_F(JobPlan, TheButtonWithAVillageNumberThatIsNoIntegerLeavesTheWindowReady) {
  // The window converts the number before it starts the job.
  EXPECT_EQ(TEngineRig::ErrorOf([&] { Rig.Start(StrToInt("abc")); }),
            SJ("'abc' は整数ではありません"));
  // StrToInt throws while the argument is being evaluated, so Rig.Start is never entered and
  // neither the mode, the timer nor the log can have changed.
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_EQ(ExecuteButtonCaption(Rig.Engine.Ready()), SJ("実　行"));
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_TRUE(Rig.Window.Log.empty());

  // The number mended, the same button starts the job.
  Rig.Start(5);
  EXPECT_FALSE(Rig.Engine.Ready());
  EXPECT_EQ(Rig.Engine.Counters().Vid, 5);
}

// The start button and the batch runner start a job each in its own order of window events
// and with its own countdown; both pass over a village saved whole, the button in a box.
TEST(JobStart, TheButtonAndTheBatchEachKeepTheirOrder) {
  const std::string skip = "Log " + SJ("T1 の 5 村は保存済みなのでスキップします。");
  // The events of one SetReady call, the same for both modes.
  const std::vector<std::string> ready = {"Repaint ComboServerName", "Repaint EditVid",
                                          "Timer off"};
  // The events of one StartDownload call for village 5.
  const std::vector<std::string> started = {"Counters 5 0 0 1 1", "Repaint EditURL"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The button calls SetReady before StartDownload and leaves the countdown at 1. The batch does
  // it the other way round and keeps the countdown it finds. For a saved village neither start
  // sends the counters or the URL, and the mode ends as ready.
  const struct {
    const char* Name;
    bool Batch;
    bool Saved;
    std::vector<std::string> Events;
    int Countdown;  // afterwards: the program starts with 10, the batch finds 7
  } cases[] = {
      {"button", false, false, join({ready, {"Timer off"}, started, {"Timer on"}}), 1},
      {"button, saved", false, true,
       join({ready,
             {"Timer off", skip},
             ready,
             {"Info " +
              SJ("T1 の 5 村は保存済みなので取得しませんでした。取得し直すには、オプションの"
                 "「保存済みの村はスキップする」を外して下さい。")}}),
       10},
      {"batch", true, false, join({started, ready, {"Timer on"}}), 7},
      {"batch, saved", true, true,
       join({{skip},
             ready,
             {"Log " + SJ("ダウンロードを完了しました。"),
              "Info " + SJ("バッチ処理を完了しました。")}}),
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new rig for each case, so that no saved village, mode or countdown carries over from the
    // one before.
    TEngineRig rig;
    // The switch stands before the server section, since an ini line belongs to the section header
    // above it.
    rig.Folder.WriteIni("SkipSavedVillages=1\r\n" +
                        TProgramFolder::ServerSection("T1", "http://127.0.0.1:9/kvr/index.cgi"));
    if (c.Saved) TSavedLibrary(rig.Folder.LogDir()).Add({.ServerID = "T1", .Vid = 5});
    rig.Create();
    TNVKHTTP http;
    // This job belongs to the batch cases. The button cases run the engine's own job, so each
    // branch below reads its state from a different object while both report to the same window.
    TDownloadJob job(rig.Window, rig.Engine.Settings(), http);
    // 7 differs from both 1 and 10, so a countdown that the batch leaves alone can be told from
    // one that was set.
    job.SetCountdown(7);
    TBatchRunner batch(job);
    batch.LoadBatchJob({rig.Folder.WriteFile("batch.txt", "T1,5")});
    // Drops the events of creating the rig and loading the batch, leaving only those of the start.
    rig.Window.Events.clear();
    if (c.Batch) {
      batch.ExecuteBatchJob();
      EXPECT_EQ(job.State().Countdown, c.Countdown);
      EXPECT_EQ(job.Ready(), c.Saved);
    } else {
      rig.Start(5);
      EXPECT_EQ(rig.Engine.State().Countdown, c.Countdown);
      EXPECT_EQ(rig.Engine.Ready(), c.Saved);
    }
    EXPECT_EQ(rig.Window.Events, c.Events);
  }
}

TEST_F(JobPlan, TheProgramStartsReadyAndWritesItsSettingsFileOnce) {
  // A second rig without a settings file. The fixture's own rig was given one with T1, which would
  // hide the default server list and the creation of the file.
  TEngineRig rig;
  rig.Create();
  const TMainWindowState& state = rig.Engine.State();
  EXPECT_TRUE(FileExists(rig.Folder.Dir() + "naveko.ini"));
  EXPECT_EQ(rig.Engine.Servers().at(0).ID, "HN");
  EXPECT_EQ(state.Countdown, 10);
  EXPECT_TRUE(rig.Engine.VillageURL().empty() && state.VTitle.empty() &&
              DownloadingURLText(state).empty());
  EXPECT_TRUE(state.Ready);
  EXPECT_FALSE(state.TimerEnabled);
  EXPECT_TRUE(rig.Window.Log.empty());
}

// The step's parts on the rig's window and settings, against the village server.
class DownloadStepLines : public testing::Test {
 protected:
  void SetUp() override {
    Server.ServeVillage();
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
    Rig.Create();
    Job.emplace(Rig.Window, Rig.Engine.Settings(), HTTP);
    // The job and the step hold the same client, and the last argument is a callback that does
    // nothing here.
    Step.emplace(*Job, HTTP, Robots, [] {});
    Job->StartDownload(Rig.Engine.Servers().at(0), 5);
    // Puts the job in running mode after the start, as the step expects while it works through the
    // queue.
    Job->SetReady(false);
  }

  // Members are destroyed in reverse order, so the step goes before the job and the job before the
  // client, window and settings they were built on. Keep the two optionals last.
  TVillageServer Server;
  TEngineRig Rig;
  TNVKHTTP HTTP;
  THTTPRobotsTxt Robots{AppUserAgent};
  std::optional<TDownloadJob> Job;
  std::optional<TDownloadStep> Step;
};

TEST_F(DownloadStepLines, AnEmptyURLIsLoggedAndTheNextLineTakenInTheSameStep) {
  Job->Plan().Append({{TQueueKind::Image, ""},
                      {TQueueKind::Image,
                       "http://127.0.0.1:" + std::to_string(Server.Port()) + "/kvr/img/a.png"}});
  // At 0 the next tick carries out a step. Afterwards the countdown is back at 10 and the timer is
  // on, ready for the next entry.
  Job->SetCountdown(0);
  Step->TimerDownloadIntervalTimer();
  EXPECT_EQ(Rig.Window.Log.front(), SJ("URLが空です。"));
  // One request only: the empty entry made none and did not use up the tick.
  EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/kvr/img/a.png"});
  EXPECT_EQ(Job->State().Countdown, 10);
  EXPECT_TRUE(Job->State().TimerEnabled);
  EXPECT_EQ(ReadFileBytes(Rig.Folder.LogDir() + "T1/kvr/img/a.png"), EngineData("village/a.png"));
}

TEST_F(DownloadStepLines, AnAssetWhosePathIsAFolderCannotBeSavedAndKeepsTheJobRunning) {
  // The URL ends in "/", so its local path is the folder T1/kvr/ itself, which cannot be created
  // as a file.
  Job->Plan().Append({{TQueueKind::CSS, Server.Origin() + "/kvr/"}, {TQueueKind::JS, "x"}});
  const std::string error = TEngineRig::ErrorOf([&] { Step->DownloadStep(); });
  // A result of 0 means that the message begins with this text; what follows it is left open.
  EXPECT_EQ(error.find(
                FormatS(SJ("ファイル \"%s\" を作成できません。"), Rig.Folder.LogDir() + "T1/kvr/")),
            0u)
      << error;
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_FALSE(Job->Ready());
  // The failing entry was taken off the queue before the error, so the next step goes on with "x"
  // instead of failing on the same URL again.
  EXPECT_EQ(Job->Plan().Queue(), (std::deque<TQueueEntry>{{TQueueKind::JS, "x"}}));
}

// What the terminal's estimate counts: the entries that will make a request, not the
// assets that the step will skip.
TEST_F(DownloadStepLines, CountsTheQueuedEntriesThatWillMakeARequest) {
  const std::string origin = Server.Origin();
  Robots.Parse("User-agent: *\nDisallow: /kvr/private/\n");
  ForceDirectories(Rig.Folder.LogDir() + "T1/kvr/img");
  // Committing without writing leaves an empty file, which is enough for the asset to count as
  // saved.
  TAtomicFile saved(Rig.Folder.LogDir() + "T1/kvr/img/a.png");
  saved.Commit();
  Job->Plan().Append({{TQueueKind::Robots, origin + "/robots.txt"},
                      {TQueueKind::VLog, origin + "/kvr/index.cgi?vid=5&cmd=vinfo"},
                      {TQueueKind::Image, origin + "/kvr/img/a.png"},         // saved
                      {TQueueKind::Image, "http://other/kvr/img/a.png?x=1"},  // the same file
                      {TQueueKind::CSS, origin + "/kvr/new.css"},
                      {TQueueKind::JS, origin + "/kvr/new.js"},
                      {TQueueKind::Image, origin + "/../../up.png"},       // outside the folder
                      {TQueueKind::Image, origin + "/kvr/private/b.png"},  // forbidden
                      {TQueueKind::JS, ""}});
  // The four are robots.txt, the village page, new.css and new.js. The host and the query play no
  // part in the local path, so the image on "other" is matched to the saved a.png.
  EXPECT_EQ(Step->QueuedRequests(), 4);
  EXPECT_TRUE(Server.Requests().empty());
}

}  // namespace
