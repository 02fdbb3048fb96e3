// Whole jobs against a village server on loopback, driven by the tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "EngineRig.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/LocalPath.h"
#include "config/NVKSysUtils.h"
#include "web/NVKWebUtils.h"

namespace {

// The end page's target and the beginning of the other page targets of village 5, so
// starts_with(V) tells pages from assets.
const std::string V = "/kvr/index.cgi?vid=5";
const std::string Robots = "/robots.txt";

// The server notes the tick of each request, which lets the tests check the pace of a job as well
// as its order. A test prepares the server, calls CreateFor once and may then run the village
// several times with the same engine, which keeps what it learned in between.
class DownloadJob : public testing::Test {
 protected:
  void SetUp() override {
    Server.ServeVillage();
    Server.OnRequest = [this](const std::string&) {
      // The stamp is taken where the server handles the request, which need not be the test's
      // thread; the lock guards the list.
      std::lock_guard<std::mutex> lock(StampLock);
      Stamps.push_back(Rig.Ticks);
    };
  }

  // The settings file has to be written before the engine is created from it. The URL is a
  // parameter because a failure case may point the program at another server.
  void CreateFor(const std::string& url) {
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", url));
    Rig.Create();
  }

  // Village 5 started from the button, run until the timer stays off.
  std::string RunVillage() {
    Rig.Start(5);
    // Gives the error text or "". An empty result does not mean that the village was saved: a
    // refusal by robots.txt is shown as a box and returns "" too.
    return Rig.Run();
  }

  std::string Origin() const { return Server.Origin(); }
  // A path, not the contents of the file.
  std::string Saved(const std::string& relative) const {
    return Rig.Folder.LogDir() + "T1/" + relative;
  }

  TVillageServer Server;
  TEngineRig Rig;
  std::mutex StampLock;
  std::vector<int> Stamps;  // the tick at which each request came in
};

TEST_F(DownloadJob, ArchivesAWholeVillage) {
  CreateFor(Origin() + "/kvr/index.cgi");
  ASSERT_EQ(RunVillage(), "");

  EXPECT_EQ(Server.Requests(), VillageRequestOrder());
  // Stops the test here if the counts differ, since Stamps[0] is read next.
  ASSERT_EQ(Stamps.size(), VillageRequestOrder().size());
  EXPECT_EQ(Stamps[0], 1);
  // Ten ticks lie between two requests, pages and assets alike: robots.txt comes at tick 1, the
  // end page at 11, the first image at 21.
  for (size_t i = 1; i < Stamps.size(); ++i) EXPECT_EQ(Stamps[i] - Stamps[i - 1], 10) << i;

  ASSERT_EQ(Rig.Folder.LogFiles(), WholeVillageFiles());
  for (const std::string& file : SavedVillageFiles())
    EXPECT_EQ(ReadFileBytes(Rig.Folder.LogDir() + file), EngineData("saved/" + file)) << file;

  const std::string url = Origin() + V;
  // A page is logged with its full address while it is fetched and with its local path once saved.
  auto page = [&](const std::string& query, const std::string& name) {
    return std::vector<std::string>{FormatS(SJ("%s を取得します..."), url + query),
                                    FormatS(SJ("%s を取得しました。"), url + query),
                                    FormatS(SJ("%s に保存しました。"), Saved("kvr/5/" + name))};
  };
  // The path has no leading "/", as it serves both as target and as path below T1. The second line
  // shows the file name alone: "a.png" for "kvr/img/a.png".
  auto asset = [&](const std::string& path) {
    return std::vector<std::string>{FormatS(SJ("%s を取得します..."), Origin() + "/" + path),
                                    FormatS(SJ("%s を取得しました。"), LocalFileName(path)),
                                    FormatS(SJ("%s に保存しました。"), Saved(path))};
  };
  // A single line with the bare name: a skipped asset makes no request and saves nothing.
  auto skipped = [](const std::string& name) {
    return std::vector<std::string>{FormatS(SJ("%s は取得済みなのでスキップします。"), name)};
  };
  // robots.txt has no line about saving because it is not kept. A skip stands behind the page that
  // names the asset again: style.css behind vinfo, app.js behind day 1, with the new b.png fetched
  // in between.
  std::vector<std::vector<std::string>> parts = {
      {FormatS(SJ("%s を取得します..."), Origin() + Robots),
       FormatS(SJ("%s を取得しました。"), Origin() + Robots)},
      page("", "endpage.html"),
      asset("kvr/img/a.png"),
      asset("common/style.css"),
      asset("kvr/js/app.js"),
      page("&cmd=vinfo", "vinfo.html"),
      skipped("style.css"),
      page("&turn=0&move=page&pageno=1&row=200", "0_1.html"),
      page("&turn=0&row=200&cmd=memo", "0_memo.html"),
      page("&turn=0&row=200&cmd=hist", "0_memohist.html"),
      page("&turn=1&move=page&pageno=1&row=200", "1_1.html"),
      asset("kvr/img/b.png"),
      skipped("app.js"),
      page("&turn=1&move=page&pageno=2&row=200", "1_2.html"),
      page("&turn=1&row=200&cmd=memo", "1_memo.html"),
      page("&turn=1&row=200&cmd=hist", "1_memohist.html"),
      {SJ("ダウンロードを完了しました。")}};
  std::vector<std::string> log;
  for (const auto& part : parts) log.insert(log.end(), part.begin(), part.end());
  EXPECT_EQ(Rig.Window.Log, log);
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SJ("ダウンロードを完了しました。")});

  const TMainWindowState& state = Rig.Engine.State();
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_FALSE(state.TimerEnabled);
  // The countdown is back at its full ten ticks, ready for the next job.
  EXPECT_EQ(state.Countdown, 10);
  EXPECT_EQ(state.VTitle, SJ("5 テスト村"));
  EXPECT_EQ(Rig.Engine.VillageURL(), url);
  EXPECT_EQ(ExecuteButtonCaption(state.Ready), SJ("実　行"));
  EXPECT_EQ(Rig.Engine.Counters().TaskID, TTask::Done);
  EXPECT_EQ(Rig.Engine.Counters().LastTurn, 1);
}

TEST_F(DownloadJob, ASecondRunFetchesThePagesAgainAndSkipsSavedAssetsWithinTheTick) {
  CreateFor(Origin() + "/kvr/index.cgi");
  ASSERT_EQ(RunVillage(), "");
  // Requests and stamps pile up over the runs; this is where the second run's share begins.
  const size_t firstRun = Server.Requests().size();
  // A page changed on the server replaces the saved one.
  Server.Serve(V + "&cmd=vinfo", "<html>new</html>");

  ASSERT_EQ(RunVillage(), "");
  std::vector<std::string> requests = Server.Requests();
  requests.erase(requests.begin(), requests.begin() + firstRun);
  std::vector<std::string> pages;
  // What a second run has to ask for: robots.txt and the pages. The assets are on disk and drop
  // out.
  for (const std::string& target : VillageRequestOrder())
    if (target == Robots || target.starts_with(V)) pages.push_back(target);
  EXPECT_EQ(requests, pages);
  std::vector<int> stamps(Stamps.begin() + firstRun, Stamps.end());
  // The distance stays at ten even from the end page to vinfo, between which three saved assets
  // are skipped; a skip that used up a tick or a wait would show here.
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - stamps[i - 1], 10) << i;
  // The served text has no line end, the saved one closes with CR LF.
  EXPECT_EQ(ReadFileBytes(Saved("kvr/5/vinfo.html")), "<html>new</html>\r\n");
}

TEST_F(DownloadJob, ARobotsTxtAnsweredWithAnErrorKeepsTheRulesOfTheLastOneRead) {
  Server.Serve(Robots, "User-agent: *\nDisallow: /kvr/index.cgi?vid=5&cmd=vinfo\n");
  CreateFor(Origin() + "/kvr/index.cgi");
  ASSERT_EQ(RunVillage(), "");
  // The engine is not created anew for the second run, so the rules it read in the first are still
  // there when robots.txt is answered with an error.
  Server.Remove(Robots);
  ASSERT_EQ(RunVillage(), "");

  std::vector<std::string> requests = Server.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), V + "&cmd=vinfo"), 0);
  // The second run gets robots.txt and the end page, skips the saved assets and stops at vinfo, so
  // the end page is its last request.
  EXPECT_EQ(requests.back(), V);
  EXPECT_EQ(Rig.Window.Information,
            std::vector<std::string>(2, SJ("robots.txt によりアクセスを拒否されました。")));
}

TEST_F(DownloadJob, AnAssetThatRobotsTxtForbidsIsSkippedAndTheJobGoesOn) {
  Server.Serve(Robots, "User-agent: *\nDisallow: /kvr/img/\n");
  CreateFor(Origin() + "/kvr/index.cgi");
  ASSERT_EQ(RunVillage(), "");

  const std::vector<std::string> images = {"/kvr/img/a.png", "/kvr/img/b.png"};
  std::vector<std::string> requests = VillageRequestOrder(), files = WholeVillageFiles();
  for (const std::string& image : images) {
    std::erase(requests, image);
    // The image's target already starts with "/", which makes "T1/kvr/img/a.png".
    std::erase(files, "T1" + image);
    EXPECT_NE(std::find(Rig.Window.Log.begin(), Rig.Window.Log.end(),
                        FormatS(SJ("%s は robots.txt により取得を拒否されたためスキップします。"),
                                Origin() + image)),
              Rig.Window.Log.end())
        << image;
  }
  // A forbidden asset costs just itself, unlike a forbidden page, which ends the job.
  EXPECT_EQ(Server.Requests(), requests);
  EXPECT_EQ(Rig.Folder.LogFiles(), files);
  // The images' folder is there although nothing was saved in it.
  EXPECT_TRUE(DirectoryExists(Saved("kvr/img")));
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SJ("ダウンロードを完了しました。")});
}

// The relative asset addresses (img, link and script) of a saved page that lead to no file.
std::vector<std::string> UnresolvedAssets(const std::string& pagePath) {
  // value() throws if the page is missing, which fails the test.
  const std::string page = ReadFileBytes(pagePath).value();
  const std::string folder = pagePath.substr(0, pagePath.rfind('/') + 1);
  std::vector<std::string> missing;
  for (const auto& [tag, attr] : {std::pair{"img", "src"}, {"link", "href"}, {"script", "src"}}) {
    THTMLElement element, value;
    // Positions count from 1 and a length of 0 means that nothing more was found. The next search
    // starts one byte after the start of the last element, so that one is not met again.
    for (FindHTMLElement(tag, false, page, 1, element); element.Length > 0;
         FindHTMLElement(tag, false, page, element.Position + 1, element)) {
      FindHTMLAttribute(attr, element.Text, value);
      // An element without the attribute gives length 0 and is passed over. The address is used as
      // a path without decoding, so this suits relative addresses without escapes.
      if (value.Length > 0 && !FileExists(folder + value.Text)) missing.push_back(value.Text);
    }
  }
  return missing;
}

TEST_F(DownloadJob, KeepsDoubleByteNamesWhoseSecondByteIsABackslash) {
  // 表 (0x95 0x5C), ソ (0x83 0x5C) and 十 (0x8F 0x5C) end in the byte of "\\"; the server's
  // folder is named 表 too.
  const std::string folder = SJ("/表/");
  // The folder is handed over in CP932, the form in which it appears in requests and in paths on
  // disk.
  Server.ServeVillage(folder);
  const std::string village = VillageTarget(V, folder);
  Server.Serve(village, EngineData("village/end.html") +
                            SJ("<img src=\"./img/ソ.png\"><img src=\"./img/表.png\">"
                               "<link rel=\"stylesheet\" href=\"./css/十.css\">"));
  // Held in UTF-8 and converted where bytes count: SJ for targets and paths, plain for the
  // contents and for the names that LogFiles gives.
  const std::vector<std::string> assets = {"img/ソ.png", "img/表.png", "css/十.css"};
  for (const std::string& asset : assets) Server.Serve(folder + SJ(asset), asset);
  CreateFor(Origin() + folder + "index.cgi");
  ASSERT_EQ(RunVillage(), "");

  // Day 1 addresses ../kvr/img/a.png, which the fixture serves beside the moved village.
  const std::vector<std::string> requests = Server.Requests();
  // The 1 is the image ../kvr/img/a.png of day 1. With the village in kvr it is the file that the
  // end page already fetched; here it lies outside 表 and is a download of its own.
  EXPECT_EQ(requests.size(), VillageRequestOrder().size() + assets.size() + 1);
  std::vector<std::string> files = {"T1/kvr/img/a.png"};
  // Characters 3 to 5 of "T1/kvr/..." are the folder "kvr". The loop takes a copy of the name
  // because replace changes it.
  for (std::string file : WholeVillageFiles())
    files.push_back(file.starts_with("T1/kvr/") ? file.replace(3, 3, "表") : file);
  for (const std::string& asset : assets) {
    EXPECT_EQ(std::count(requests.begin(), requests.end(), folder + SJ(asset)), 1) << asset;
    EXPECT_EQ(ReadFileBytes(Saved(SJ("表/" + asset))), asset);
    files.push_back("T1/表/" + asset);
  }
  // LogFiles comes sorted, and 表 sorts elsewhere than kvr.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(Rig.Folder.LogFiles(), files);
  // Finding the files is not enough: the addresses written into the saved pages have to lead to
  // them, which a second byte taken for a separator would prevent.
  for (const std::string& file : files) {
    if (file.ends_with(".html")) {
      EXPECT_EQ(UnresolvedAssets(Rig.Folder.LogDir() + SJ(file)), std::vector<std::string>{})
          << file;
    }
  }
}

// One change to the village and the whole result of the job that meets it. Despite the name of the
// test class, some cases end with the village saved.
struct TFailureCase {
  const char* Name;
  // Changes the fixture village; may redirect the program to another server URL.
  std::function<void(TVillageServer&, std::string& url)> Change;
  std::string Error;
  std::string Information;
  std::vector<std::string> Requests;
  bool Ready;  // the mode the window is left in
  std::vector<std::string> Files;
  // How the job ends (after the stop button when it is left running), and the target of its
  // URL; the message is the error or the box that the user saw.
  TJobOutcome::TKind Outcome;
  // Appended to the origin of the URL in use; it is left empty for a saved village, whose outcome
  // has no URL.
  std::string OutcomeTarget;
};

// What the end page names. b.png is missing because it comes with day 1, which the cases that use
// this list do not reach.
const std::vector<std::string> Assets = {"T1/common/style.css", "T1/kvr/img/a.png",
                                         "T1/kvr/js/app.js"};

// Sorts the joined list because it is compared with LogFiles, which is sorted. Duplicates are not
// removed.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

// The requests of a job that ends after its n-th, n being no more than the length of the order.
// Prefix(2) is robots.txt and the end page, Prefix(5) goes on to app.js.
std::vector<std::string> Prefix(size_t n) {
  return {VillageRequestOrder().begin(), VillageRequestOrder().begin() + n};
}

std::vector<TFailureCase> FailureCases() {
  return {
      {"VillageNotEnded",
       [](TVillageServer& s, std::string&) {
         // The page is refused before its image is asked for, hence two requests and no files.
         s.Serve(V, SJ("<html><title>5 テスト村 終了</title><img src=\"./img/a.png\"></html>"));
       },
       SJ("指定した村はまだ終了していません。"),
       "",
       Prefix(2),
       true,
       {},
       TJobOutcome::TKind::Refused,
       V},
      {"RobotsTxtForbidsTheVillage",
       [](TVillageServer& s, std::string&) {
         s.Serve(Robots, "User-agent: *\nDisallow: /kvr/index.cgi\n");
       },
       "",
       SJ("robots.txt によりアクセスを拒否されました。"),
       Prefix(1),
       true,
       {},
       TJobOutcome::TKind::Refused,
       V},
      {"RobotsTxtForbidsAMemoPage",
       [](TVillageServer& s, std::string&) {
         // Addressed to the program by its agent name and aimed at a single page. The job gets as
         // far as day 0, its seventh request, and stops before the memo page.
         s.Serve(Robots,
                 "User-agent: NAVEKO\nDisallow: /kvr/index.cgi?vid=5&turn=0&row=200&cmd=memo\n");
       },
       "", SJ("robots.txt によりアクセスを拒否されました。"), Prefix(7), true,
       // Stopped after writing into the village: the library's page is rebuilt.
       Plus(Assets,
            {"T1/kvr/5/0_1.html", "T1/kvr/5/endpage.html", "T1/kvr/5/vinfo.html", "index.html"}),
       TJobOutcome::TKind::Refused, V + "&turn=0&row=200&cmd=memo"},
      {"RobotsTxtMissing", [](TVillageServer& s, std::string&) { s.Remove(Robots); }, "",
       SJ("ダウンロードを完了しました。"), VillageRequestOrder(), true, WholeVillageFiles(),
       TJobOutcome::TKind::Saved, ""},
      {"AssetMissing",
       [](TVillageServer& s, std::string&) { s.Remove("/kvr/js/app.js"); },
       "HTTP/1.1 404 Not Found",
       "",
       Prefix(5),
       true,
       {"T1/common/style.css", "T1/kvr/5/endpage.html", "T1/kvr/img/a.png", "index.html"},
       TJobOutcome::TKind::Failed,
       "/kvr/js/app.js"},
      {"ConnectionRefused",
       [](TVillageServer&, std::string& url) {
         // The temporary server is gone at the end of this statement, so nobody listens on its
         // port any more. The fixture's own server therefore sees no request.
         int closedPort = TVillageServer().Port();
         url = "http://127.0.0.1:" + std::to_string(closedPort) + "/kvr/index.cgi";
       },
       SJ("接続に失敗しました。"),
       "",
       {},
       true,
       {},
       TJobOutcome::TKind::Failed,
       Robots},
      {"DayNumberNotAnInteger",
       [](TVillageServer& s, std::string&) {
         // "x" cannot be read as a day. This error leaves the window in its running mode, which is
         // why the test has to press the stop button for this case.
         s.Serve(V, SJ("<title>終了</title><img src=\"./img/a.png\"><a "
                       "href=\"index.cgi?vid=5&amp;turn=x\">"));
       },
       SJ("'x' は整数ではありません"),
       "",
       Prefix(2),
       false,
       {},
       TJobOutcome::TKind::Failed,
       V},
      // An asset may have the name that another one's temporary file would once have had.
      {"AnAssetNamedLikeATemporaryFile",
       [](TVillageServer& s, std::string&) {
         std::string end = EngineData("village/end.html");
         // Put before the first image, so it is the first asset the job asks for. The "?x" is not
         // part of the file name; "#nvk-tmp" is.
         end.insert(end.find("<img "), "<img src=\"./img/a.png.#nvk-tmp?x\">");
         s.Serve(V, end);
         // The test server cuts a target at its "#"; the client sends it whole.
         s.Serve("/kvr/img/a.png.", "not a.png");
       },
       "", SJ("ダウンロードを完了しました。"),
       [] {
         // Third in the order, behind robots.txt and the end page.
         std::vector<std::string> r = VillageRequestOrder();
         r.insert(r.begin() + 2, "/kvr/img/a.png.");
         return r;
       }(),
       true, Plus(WholeVillageFiles(), {"T1/kvr/img/a.png.#nvk-tmp"}), TJobOutcome::TKind::Saved,
       ""},
      // Asset addresses are normalised at "/" only; a "\\" still separates on disk.
      {"AssetsClimbingOutOfTheServerFolder",
       [](TVillageServer& s, std::string&) {
         // Once each "\" separates, three steps up from kvr/img or kvr/js end outside T1. Such
         // addresses are neither requested nor saved, and the job goes on: requests and files are
         // those of the unchanged village.
         s.Serve(V, EngineData("village/end.html") +
                        "<img src=\"./img\\..\\..\\..\\x.png\">"
                        "<img src=\"..\\..\\..\\w.png\">"
                        "<link rel=\"stylesheet\" href=\"..\\..\\..\\v.css\">"
                        "<script src=\"./js/..\\..\\..\\z.js\"></script>");
       },
       "", SJ("ダウンロードを完了しました。"), VillageRequestOrder(), true, WholeVillageFiles(),
       TJobOutcome::TKind::Saved, ""},
  };
}

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class DownloadJobFails : public DownloadJob, public testing::WithParamInterface<TFailureCase> {};

TEST_P(DownloadJobFails, AsTheJobSays) {
  const TFailureCase& c = GetParam();
  std::string url = Origin() + "/kvr/index.cgi";
  // Before CreateFor, because the change may replace the URL that the settings are written with.
  c.Change(Server, url);
  CreateFor(url);

  EXPECT_EQ(RunVillage(), c.Error);
  EXPECT_EQ(Rig.Window.Information, c.Information.empty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.Information});
  EXPECT_EQ(Server.Requests(), c.Requests);
  EXPECT_EQ(Rig.Engine.Ready(), c.Ready);
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_EQ(Rig.Folder.LogFiles(), c.Files);
  // Uses the constant and not the text ".#nvk-tmp", since one case properly saves an asset whose
  // name ends in that.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Rig.Folder.Dir()))
    EXPECT_EQ(entry.path().string().find(AtomicTempSuffix), std::string::npos) << entry.path();
  // These are the jobs that ended by themselves without saving the village. One left running has
  // not logged its end yet.
  if (c.Ready && c.Information != SJ("ダウンロードを完了しました。")) {
    EXPECT_EQ(Rig.Window.Log.back(), SJ("ダウンロードを中止しました。"));
    EXPECT_TRUE(Rig.Engine.Queue().empty());
  }

  // One outcome, with what the user saw; a job left running ends at the stop button.
  if (!Rig.Engine.Ready()) Rig.Engine.StopDownload();
  const bool saved = c.Outcome == TJobOutcome::TKind::Saved;
  // Cut from the URL in use and not taken from the server, because ConnectionRefused points
  // elsewhere.
  const std::string origin = url.substr(0, url.find("/kvr/"));
  // The message is the error if there was one, otherwise the text of the box; a saved village has
  // neither message nor URL.
  const TJobOutcome outcome(c.Outcome,
                            saved             ? ""
                            : c.Error.empty() ? c.Information
                                              : c.Error,
                            saved ? "" : origin + c.OutcomeTarget);
  // Exactly one outcome, also where the stop button followed an error: it stays Failed and no
  // Stopped is added.
  EXPECT_EQ(Rig.Window.Outcomes, std::vector<TJobOutcome>{outcome});
}

// A job stopped by the button, or by a request that the front end ended, ends as stopped;
// a village saved whole already ends at its start, as skipped.
TEST_F(DownloadJob, TheButtonAnAbortedRequestAndASavedVillageEndTheJobAsSuch) {
  using K = TJobOutcome::TKind;
  CreateFor(Origin() + "/kvr/index.cgi");
  Rig.Start(5);
  // Fifteen ticks cover the requests at ticks 1 and 11, so the button is pressed in the wait after
  // the end page.
  ASSERT_EQ(Rig.Run(15), "");
  Rig.Engine.StopDownload();

  // A hook that returns true ends the request under way.
  Rig.Engine.SetTransferProgress([] { return true; });
  Rig.Start(5);
  EXPECT_EQ(Rig.Run(), SJ("ダウンロードを中止しました。"));
  // The aborted job waits for the button, as after an error; the two outcomes below show that it
  // is reported once.
  EXPECT_FALSE(Rig.Engine.Ready());
  Rig.Engine.StopDownload();
  EXPECT_EQ(Rig.Window.Outcomes, std::vector<TJobOutcome>(2, K::Stopped));

  Rig.Engine.SetTransferProgress(nullptr);
  ASSERT_EQ(RunVillage(), "");
  // Changed on the running engine, so no new CreateFor is needed.
  Rig.Engine.Settings().SkipSavedVillages = true;
  // No Rig.Run follows: the job has to end within the start itself.
  Rig.Start(5);
  // A stop button pressed afterwards ends no job.
  Rig.Engine.StopDownload();
  EXPECT_EQ(Rig.Window.Outcomes,
            (std::vector<TJobOutcome>{K::Stopped, K::Stopped, K::Saved, K::SkippedAsSaved}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadJobFails, testing::ValuesIn(FailureCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
