// What comes from outside and where it may go: the paths that pages name, the bytes that
// reach a request head, the cookies of one server and the proxy password.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineRig.h"
#include "RawServer.h"
#include "TestFiles.h"
#include "archive/WarcReader.h"
#include "config/NVKResourceString.h"
#include "net/NVKHTTP.h"

namespace {

namespace fs = std::filesystem;

const std::string V = "/kvr/index.cgi?vid=5";
const std::string Robots = "/robots.txt";

// Every file of the program folder that is neither a setting, nor below the server's folder,
// nor the library's index page.
std::vector<std::string> FilesOutsideTheServerFolder(const TProgramFolder& folder) {
  std::vector<std::string> outside;
  for (const auto& entry : fs::recursive_directory_iterator(folder.Dir())) {
    const std::string path = fs::relative(entry.path(), folder.Dir());
    if (entry.is_directory() || path == "naveko.ini" || path.starts_with("config/") ||
        path.starts_with("log/T1/") || path == "log/index.html")
      continue;
    outside.push_back(path);
  }
  return outside;
}

class OutsideInput : public testing::Test {
 protected:
  void Create(const std::string& servers) {
    Rig.Folder.WriteIni(servers);
    Rig.Create();
  }
  void CreateFor(TRawServer& server) {
    Create(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
  }
  std::string RunVillage() {
    Rig.Start(5);
    return Rig.Run();
  }

  TRawServer Server;
  TEngineRig Rig;
};

// ---------------------------------------------------------------------------------------
// Asset addresses of a page: wherever they point, a file lands inside the server's folder,
// or the job ends with the error of a file that cannot be made.

struct TPathCase {
  const char* Name;
  std::string Src;     // the img src added to the end page
  std::string Target;  // what the server is asked for; empty when nothing may be asked
  std::string File;    // where it is saved, below the log folder; empty when nowhere
  bool Halts;          // the job ends in running mode with a file or folder error
};

// Test names, not bytes, in the failure lines.
void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TPathCase> PathCases() {
  const std::string longName(300, 'n');
  std::string deep;
  for (int i = 0; i < 45; ++i) deep += std::string(100, 'd') + "/";
  return {
      // Nothing is percent-decoded: these are plain names inside the folder.
      {"PercentDotSegments", "./img/%2e%2e/%2E%2E/%2e%2e/p.png",
       "/kvr/img/%2e%2e/%2E%2E/%2e%2e/p.png", "T1/kvr/img/%2e%2e/%2E%2E/%2e%2e/p.png", false},
      {"PercentSeparators", "./img/..%2f..%5c..%2F%5Cq.png", "/kvr/img/..%2f..%5c..%2F%5Cq.png",
       "T1/kvr/img/..%2f..%5c..%2F%5Cq.png", false},
      // Dot segments at "/" are resolved in the address, and never above its root.
      {"DotSegmentsBeyondTheRoot", "./img/./x/../../../../../d.png", "/d.png", "T1/d.png", false},
      {"BackslashDotSegmentsInsideTheFolder", "./img\\x\\..\\e.png", "/kvr/img\\x\\..\\e.png",
       "T1/kvr/img/e.png", false},
      {"BackslashesClimbingOut", "..\\..\\..\\..\\w.png", "", "", false},
      // Asked for with the blank encoded, saved under the name with the blank.
      {"ABlankInTheName", "./img/a b.png", "/kvr/img/a%20b.png", "T1/kvr/img/a b.png", false},
      {"ANameThatIsDotDot", "./img/..", "", "", true},
      {"ANameThatIsDot", "./img/.", "", "", true},
      {"ANameTooLongForTheDisk", "./img/" + longName + ".png", "", "", true},
      {"APathTooLongForTheDisk", "./" + deep + "g.png", "", "", true},
  };
}

class AssetPath : public OutsideInput, public testing::WithParamInterface<TPathCase> {};

TEST_P(AssetPath, StaysInsideTheServerFolder) {
  const TPathCase& c = GetParam();
  Server.ServeVillage();
  Server.Serve(V, EngineData("village/end.html") + "<img src=\"" + c.Src + "\">\n");
  if (!c.Target.empty()) Server.Serve(c.Target, "hostile");
  CreateFor(Server);

  const std::string error = RunVillage();
  const std::vector<std::string> requests = Server.Requests();
  if (c.Halts) {
    // The file cannot be made, outside any request: the window stays in running mode.
    const std::string file = FormatS(SFCreateError, "", "");
    const std::string folder = FormatS(SDirCreateError, "", "");
    EXPECT_TRUE(error.starts_with(file.substr(0, file.find('"') + 1)) ||
                error.starts_with(folder.substr(0, folder.find('"') + 1)))
        << error;
    EXPECT_FALSE(Rig.Engine.Ready());
    EXPECT_EQ(requests.size(), 3u) << "robots.txt, the end page and the first image only";
  } else {
    EXPECT_EQ(error, "");
    EXPECT_EQ(Rig.Window.Information.back(), SDownloadCompleted);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), c.Target), c.Target.empty() ? 0 : 1);
    if (!c.File.empty()) {
      EXPECT_EQ(ReadFile(Rig.Folder.LogDir() + c.File), "hostile");
    }
  }
  EXPECT_EQ(FilesOutsideTheServerFolder(Rig.Folder), std::vector<std::string>{});
  for (const auto& entry : fs::recursive_directory_iterator(Rig.Folder.Dir()))
    EXPECT_EQ(entry.path().string().find(AtomicTempSuffix), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, AssetPath, testing::ValuesIn(PathCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// Addresses from pages and from redirects: none of their bytes may end a line of the
// request head, or a server's page could add headers of its choosing to the requests.

std::vector<std::string> HeadLines(const std::string& head) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = head.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(head.substr(at, end - at));
  return lines;
}

struct TInjectionCase {
  const char* Name;
  std::function<void(TRawServer&)> Serve;
};

// Test names, not bytes, in the failure lines.
void PrintTo(const TInjectionCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TInjectionCase> InjectionCases() {
  auto withImage = [](const std::string& src) {
    return [src](TRawServer& s) {
      s.Serve(V, EngineData("village/end.html") + "<img src=\"" + src + "\">\n");
    };
  };
  return {
      {"CRLFInAnImageAddress", withImage("./img/c.png?\r\nX-Injected: page\r\nX: ")},
      {"LFInAnImageAddress", withImage("./img/l.png?\nX-Injected: lf\nX: ")},
      {"BareCRInARedirectLocation",
       [](TRawServer& s) {
         s.On(Robots, [](TRawConnection& c) {
           c.Send(
               "HTTP/1.1 302 Found\r\nLocation: /robots.txt?\rX-Injected: location\r\n"
               "Content-Length: 0\r\nConnection: close\r\n\r\n");
         });
       }},
      {"BareCRInTheHostOfARedirectLocation",
       [](TRawServer& s) {
         s.On(Robots, [&s](TRawConnection& c) {
           c.Send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1\rX-Injected: host\r:" +
                  std::to_string(s.Port()) +
                  "/robots.txt\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
         });
       }},
  };
}

class RequestHead : public OutsideInput, public testing::WithParamInterface<TInjectionCase> {};

TEST_P(RequestHead, NoAddressByteEndsALineOfIt) {
  Server.ServeVillage();
  GetParam().Serve(Server);
  CreateFor(Server);
  RunVillage();

  const std::vector<std::string> heads = Server.Heads();
  ASSERT_FALSE(heads.empty());
  for (const std::string& head : heads) {
    for (const std::string& line : HeadLines(head)) {
      EXPECT_FALSE(line.starts_with("X-Injected")) << head;
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << head;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestHead, testing::ValuesIn(InjectionCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// Cookies: what one server sets never goes to the next job's server.

TEST_F(OutsideInput, ACookieOfOneJobsServerNeverReachesTheNextJobsServer) {
  TRawServer second;
  Server.ServeVillage();
  second.ServeVillage();
  Server.On(Robots, [](TRawConnection& c) {
    c.Answer(200, "User-agent: *\n",
             "Set-Cookie: session=first-secret; Path=/\r\n"
             "Set-Cookie: wide=first-secret; Domain=127.0.0.1; Path=/\r\n");
  });
  Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi") +
                      TProgramFolder::ServerSection("T2", second.Origin() + "/kvr/index.cgi"));
  Rig.Create({Rig.Folder.WriteFile("jobs.txt", "T1,5\r\nT2,5\r\n")});
  ASSERT_EQ(Rig.Run(), "");
  ASSERT_EQ(Rig.Window.Information, std::vector<std::string>{SBatchCompleted});

  // The first server's own later requests carry it, the second server's never do.
  ASSERT_GE(Server.Heads().size(), 2u);
  EXPECT_NE(Server.Heads()[1].find("session=first-secret"), std::string::npos);
  ASSERT_FALSE(second.Heads().empty());
  for (const std::string& head : second.Heads())
    EXPECT_EQ(head.find("first-secret"), std::string::npos) << head;
}

// ---------------------------------------------------------------------------------------
// The proxy password goes to the proxy and nowhere else: not to the log, the window, an
// error message, the status texts or the settings file.

TEST_F(OutsideInput, TheProxyPasswordGoesToTheProxyOnly) {
  const std::string password = "pa55:w%rd-" + SJ("秘密");
  TRawServer proxy;
  // robots.txt answered with an error is passed over, the end page is saved, and the next
  // request's error stops the job (which keeps its records, as it saved a page).
  proxy.OnAny([](TRawConnection& c) {
    c.Send(
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
        "realm=\"p\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  proxy.Serve(Server.Origin() + V, SJ("<html><title>終了 5 テスト村</title></html>"));
  Rig.Folder.WriteFile("naveko.ini",
                       "[Grobal]\r\nVersion=1\r\nLogPath=\"" + Rig.Folder.LogDir() +
                           "\"\r\nProxyEnabled=1\r\nProxyAddress=\"127.0.0.1\"\r\n"
                           "ProxyPort=" +
                           std::to_string(proxy.Port()) +
                           "\r\nProxyUserName=\"user\"\r\nProxyPassword=\"" + password + "\"\r\n" +
                           TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
  Rig.Create();
  Rig.Engine.SetReadTimeout(300);

  const std::string error = RunVillage();
  EXPECT_TRUE(error.starts_with("HTTP/1.1 407")) << error;
  EXPECT_TRUE(Rig.Engine.Ready());
  // The proxy was asked with the credentials, so their absence below means something.
  bool offered = false;
  for (const std::string& head : proxy.Heads())
    offered = offered || head.find("Proxy-Authorization: Basic ") != std::string::npos;
  EXPECT_TRUE(offered);

  ASSERT_TRUE(Rig.Engine.Settings().Save());
  const TMainWindowState& s = Rig.Engine.State();
  std::vector<std::string> shown = {error,
                                    Rig.Engine.VillageURL(),
                                    DownloadingURLText(s),
                                    s.VTitle,
                                    std::to_string(s.Countdown),
                                    QueueText(Rig.Engine.Queue()),
                                    ReadFile(Rig.Folder.Dir() + "naveko.ini")};
  for (const auto& list : {Rig.Window.Events, Rig.Window.Statuses})
    shown.insert(shown.end(), list.begin(), list.end());
  // The stopped job's WARC file keeps the exchanges with the proxy, but not what it was told.
  const std::vector<TWarcReadRecord> records =
      ReadWarcFile(Rig.Folder.LogDir() + "T1/kvr/5/naveko-journal.warc.gz");
  EXPECT_GE(records.size(), 3u);
  for (const TWarcReadRecord& record : records) {
    EXPECT_EQ(UpperCase(record.Block).find("PROXY-AUTHORIZATION"), std::string::npos)
        << record.Block;
    shown.push_back(record.Block);
  }
  for (const std::string& text : shown) {
    EXPECT_EQ(text.find("pa55"), std::string::npos) << text;
    EXPECT_EQ(text.find(SJ("秘密")), std::string::npos) << text;
  }
}

}  // namespace
