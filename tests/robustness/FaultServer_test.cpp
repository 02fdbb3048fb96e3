// Whole jobs against a game server that misbehaves on purpose: answers cut off, reset,
// stalled, looping or far too large, and Set-Cookie headers of odd forms. Whatever the
// fault, the job stops or goes on as it must, and no file is left half written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "EngineRig.h"
#include "RawServer.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "config/NVKResourceString.h"
#include "net/NVKHTTP.h"

namespace {

namespace fs = std::filesystem;

const std::string V = "/kvr/index.cgi?vid=5";
const std::string Robots = "/robots.txt";
const std::string Asset = "/kvr/img/a.png";
const std::string DayPage = V + "&turn=1&move=page&pageno=2&row=200";
const std::string EndPage = "T1/kvr/5/endpage.html";

enum class TOutcome { Completed, Stopped };

class FaultServer : public testing::Test {
 protected:
  void SetUp() override {
    Server.ServeVillage();
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
    Rig.Create();
    // A stalled server is given up on quickly instead of after minutes.
    Rig.Engine.SetReadTimeout(300);
  }

  // Village 5 started from the button, run until the timer stays off.
  std::string RunVillage() {
    Rig.Start(5);
    return Rig.Run();
  }

  std::string Saved(const std::string& relative) const { return Rig.Folder.LogDir() + relative; }

  void ExpectNoTemporaryFile() const {
    for (const auto& entry : fs::recursive_directory_iterator(Rig.Folder.Dir()))
      EXPECT_EQ(entry.path().string().find(AtomicTempSuffix), std::string::npos) << entry.path();
  }

  TRawServer Server;
  TEngineRig Rig;
};

using THandler = TRawServer::THandler;

const std::string Body(1000, 'x');

THandler CutBody() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Body.substr(0, 400));
  };
}
// Chunks that stop before the last one, or a chunk size that is no number.
THandler CutChunks() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n");
  };
}
THandler BadChunkSize() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n0123\r\n0\r\n\r\n");
  };
}
THandler ResetBeforeHead() {
  return [](TRawConnection& c) { c.Reset(); };
}
THandler ResetMidBody() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Body.substr(0, 400));
    c.Reset();
  };
}
THandler CloseBeforeHead() {
  return [](TRawConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-"); };
}
THandler Stall() {
  return [](TRawConnection& c) { c.WaitForPeer(); };
}
THandler StallMidBody() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Body.substr(0, 400));
    c.WaitForPeer();
  };
}
// The whole body arrives, but the head promised more, and the connection stays open.
THandler LongerContentLength() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + Body);
    c.WaitForPeer();
  };
}
THandler RedirectToItself() {
  return [](TRawConnection& c) {
    c.Send("HTTP/1.1 302 Found\r\nLocation: " + c.Target +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  };
}
THandler RedirectTo(const std::string& location) {
  return [location](TRawConnection& c) {
    c.Send("HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  };
}
THandler Status(int status) {
  return [status](TRawConnection& c) { c.Answer(status, "<html>error</html>"); };
}
// An answer whose status line and first headers are given as they are sent.
THandler OddHead(const std::string& head, const std::string& body = "<html>error</html>") {
  return [head, body](TRawConnection& c) {
    c.Send(head + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body);
  };
}
THandler NoStatusLine() {
  return [](TRawConnection& c) { c.Send("<html>no head</html>\r\n\r\n<p>x</p>"); };
}

struct TFaultCase {
  const char* Name;
  std::string Target;
  THandler Handler;
  std::string Error;  // the message of the error box, or empty
  TOutcome Outcome;
  std::vector<std::string> Files;  // Stopped: what is left below the log folder
};

// Test names, not bytes, in the failure lines.
void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TFaultCase> FaultCases() {
  const std::vector<std::string> beforeDayPage = {
      "T1/common/style.css",      "T1/kvr/5/0_1.html", "T1/kvr/5/0_memo.html",
      "T1/kvr/5/0_memohist.html", "T1/kvr/5/1_1.html", EndPage,
      "T1/kvr/5/vinfo.html",      "T1/kvr/img/a.png",  "T1/kvr/img/b.png",
      "T1/kvr/js/app.js"};
  return {
      {"BodyCutOffInAnAsset",
       Asset,
       CutBody(),
       SConnClosedGracefully,
       TOutcome::Stopped,
       {EndPage}},
      {"BodyCutOffInTheEndPage", V, CutBody(), SConnClosedGracefully, TOutcome::Stopped, {}},
      {"ChunkedBodyCutOffInAnAsset",
       Asset,
       CutChunks(),
       SConnClosedGracefully,
       TOutcome::Stopped,
       {EndPage}},
      {"BadChunkSizeInAnAsset",
       Asset,
       BadChunkSize(),
       SConnectionFailed,
       TOutcome::Stopped,
       {EndPage}},
      {"HeadCutOffInRobotsTxt",
       Robots,
       CloseBeforeHead(),
       SConnClosedGracefully,
       TOutcome::Stopped,
       {}},
      // A reset is a failed receive, not the server's orderly close.
      {"ResetBeforeTheHeadOfTheEndPage",
       V,
       ResetBeforeHead(),
       SConnectionFailed,
       TOutcome::Stopped,
       {}},
      {"ResetInTheBodyOfAnAsset",
       Asset,
       ResetMidBody(),
       SConnectionFailed,
       TOutcome::Stopped,
       {EndPage}},
      {"StallBeforeTheHeadOfTheEndPage", V, Stall(), SConnectionFailed, TOutcome::Stopped, {}},
      {"StallInTheBodyOfAnAsset",
       Asset,
       StallMidBody(),
       SConnectionFailed,
       TOutcome::Stopped,
       {EndPage}},
      {"ContentLengthLongerThanTheBody",
       Asset,
       LongerContentLength(),
       SConnectionFailed,
       TOutcome::Stopped,
       {EndPage}},
      {"Status500OnTheEndPage",
       V,
       Status(500),
       "HTTP/1.1 500 Internal Server Error",
       TOutcome::Stopped,
       {}},
      {"Status500OnADayPage", DayPage, Status(500), "HTTP/1.1 500 Internal Server Error",
       TOutcome::Stopped, beforeDayPage},
      // Only HTTP is fetched, wherever a redirect points.
      {"AssetRedirectedToALocalFile",
       Asset,
       RedirectTo("file:///etc/passwd"),
       "Unknown Protocol",
       TOutcome::Stopped,
       {EndPage}},
      {"Status404OnAnAsset",
       Asset,
       Status(404),
       "HTTP/1.1 404 Not Found",
       TOutcome::Stopped,
       {EndPage}},
      // The fifth redirect ends the request with an empty body and no error.
      {"RedirectLoopOnTheEndPage", V, RedirectToItself(), SNotEndedVLog, TOutcome::Stopped, {}},
      {"RedirectLoopOnRobotsTxt", Robots, RedirectToItself(), "", TOutcome::Completed, {}},
      {"Status404OnRobotsTxt", Robots, Status(404), "", TOutcome::Completed, {}},
      // The status line is the first line of an answer, after any interim answer; a header
      // line that begins like one is a header.
      {"HeaderLikeAStatusLineInA404Asset",
       Asset,
       OddHead("HTTP/1.1 404 Not Found\r\nHTTP/1.1: 200 x\r\n"),
       "HTTP/1.1 404 Not Found",
       TOutcome::Stopped,
       {EndPage}},
      {"HeaderLikeAStatusLineInTheEndPage",
       V,
       OddHead("HTTP/1.1 200 OK\r\nHTTP/x: 404 x\r\n", EngineData("village/end.html")),
       "",
       TOutcome::Completed,
       {}},
      {"InterimAnswerBeforeA404OnAnAsset",
       Asset,
       OddHead("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n"),
       "HTTP/1.1 404 Not Found",
       TOutcome::Stopped,
       {EndPage}},
      // The protocol name in any letter case; a status that cannot be read is shown as sent.
      {"LowerCaseStatusLine404OnAnAsset",
       Asset,
       OddHead("http/1.1 404 Not Found\r\n"),
       "http/1.1 404 Not Found",
       TOutcome::Stopped,
       {EndPage}},
      {"LowerCaseStatusLine200OnTheEndPage",
       V,
       OddHead("http/1.1 200 OK\r\n", EngineData("village/end.html")),
       "",
       TOutcome::Completed,
       {}},
      {"UnreadableStatusOnAnAsset",
       Asset,
       OddHead("Http/1.1 OK\r\n"),
       "Http/1.1 OK",
       TOutcome::Stopped,
       {EndPage}},
      // Bytes and a close, but never a head.
      {"NoStatusLineOnAnAsset",
       Asset,
       NoStatusLine(),
       SConnClosedGracefully,
       TOutcome::Stopped,
       {EndPage}},
      {"HeaderLineOf300KBOnAnAsset",
       Asset,
       OddHead("HTTP/1.1 200 OK\r\nX-Long: " + std::string(300 * 1024, 'L') + "\r\n", Body),
       SConnectionFailed,
       TOutcome::Stopped,
       {EndPage}},
  };
}

class FaultCase : public FaultServer, public testing::WithParamInterface<TFaultCase> {};

TEST_P(FaultCase, StopsOrGoesOnAndLeavesNoPartialFile) {
  const TFaultCase& c = GetParam();
  Server.On(c.Target, c.Handler);

  EXPECT_EQ(RunVillage(), c.Error);
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  const std::vector<std::string> requests = Server.Requests();
  if (c.Outcome == TOutcome::Completed) {
    EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SDownloadCompleted});
    EXPECT_EQ(Rig.Folder.LogFiles(), WholeVillageFiles());
    for (const std::string& file : SavedVillageFiles())
      EXPECT_EQ(ReadFile(Saved(file)), EngineData("saved/" + file)) << file;
  } else {
    EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{});
    EXPECT_EQ(Rig.Window.Log.back(), SDownloadStopped);
    EXPECT_TRUE(Rig.Engine.Queue().empty());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), c.Target);
    // A job stopped after writing into the village has the library's page rebuilt.
    std::vector<std::string> files = c.Files;
    if (!files.empty()) files.push_back("index.html");
    EXPECT_EQ(Rig.Folder.LogFiles(), files);
    for (const std::string& file : c.Files)
      EXPECT_EQ(ReadFile(Saved(file)), EngineData("saved/" + file)) << file;
  }
  ExpectNoTemporaryFile();
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultCase, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// An asset whose redirects never end is saved empty, as the client's answer is, and the job
// goes on.
TEST_F(FaultServer, AnAssetRedirectedInALoopIsSavedEmptyAndTheJobGoesOn) {
  Server.On(Asset, RedirectToItself());
  EXPECT_EQ(RunVillage(), "");
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SDownloadCompleted});
  EXPECT_EQ(Rig.Folder.LogFiles(), WholeVillageFiles());
  EXPECT_EQ(ReadFile(Saved("T1/kvr/img/a.png")), "");
  const std::vector<std::string> requests = Server.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), Asset), 5);
  ExpectNoTemporaryFile();
}

// A 100 MB information page, sent line by line and compared as it is read back, so that the
// test holds no copy of it.
TEST_F(FaultServer, AHugePageIsSavedWhole) {
  const std::string line = "<p>" + std::string(96, 'w') + "</p>\n";  // 104 bytes
  const long long lines = 100LL * 1024 * 1024 / static_cast<long long>(line.size());
  const std::string head = "<html><title>vinfo</title>\n";
  Server.On(V + "&cmd=vinfo", [&](TRawConnection& c) {
    const long long size = static_cast<long long>(head.size()) + lines * line.size();
    std::string block;
    for (int i = 0; i < 10000; ++i) block += line;
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + head))
      return;
    for (long long sent = 0; sent < lines; sent += 10000)
      if (!c.Send(lines - sent >= 10000 ? block : block.substr(0, (lines - sent) * line.size())))
        return;
  });

  EXPECT_EQ(RunVillage(), "");
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SDownloadCompleted});
  EXPECT_EQ(Rig.Folder.LogFiles(), WholeVillageFiles());
  // Saved with CR LF line ends.
  std::string savedLine = line;
  savedLine.insert(savedLine.size() - 1, "\r");
  std::ifstream in(Saved("T1/kvr/5/vinfo.html"), std::ios::binary);
  std::string got(head.size() + 1, '\0');
  in.read(got.data(), static_cast<std::streamsize>(got.size()));
  EXPECT_EQ(got, "<html><title>vinfo</title>\r\n");
  long long same = 0;
  got.resize(savedLine.size());
  while (in.read(got.data(), static_cast<std::streamsize>(got.size())) && got == savedLine) ++same;
  EXPECT_EQ(same, lines);
  EXPECT_TRUE(in.eof());
  ExpectNoTemporaryFile();
}

// The disk fills up while a file is written: a file size limit makes every write past
// 256 KiB fail. An asset's failed write stops the job like a failed request; a page's is a
// failure outside the request that leaves the job in running mode. Neither leaves a file.
TEST_F(FaultServer, AFullDiskLeavesNoPartialFile) {
  struct TCase {
    const char* Name;
    std::string Target;
    bool Stops;
    std::vector<std::string> Files;
  } cases[] = {
      {"Asset", Asset, true, {EndPage, "index.html"}},
      {"Page",
       V + "&cmd=vinfo",
       false,
       {"T1/common/style.css", EndPage, "T1/kvr/img/a.png", "T1/kvr/js/app.js"}},
  };
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRawServer server;
    server.ServeVillage();
    server.Serve(c.Target, std::string(1024 * 1024, 'z'));
    TEngineRig rig;
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", server.Origin() + "/kvr/index.cgi"));
    rig.Create();
    rig.Start(5);
    rlimit limit = old;
    limit.rlim_cur = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = rig.Run();
    setrlimit(RLIMIT_FSIZE, &old);

    const std::string reason = SysErrorMessage(EFBIG);
    if (c.Stops) {
      EXPECT_EQ(error, reason);
      EXPECT_TRUE(rig.Engine.Ready());
      EXPECT_EQ(rig.Window.Log.back(), SDownloadStopped);
    } else {
      EXPECT_EQ(error, FormatS(SFWriteError, rig.Folder.LogDir() + "T1/kvr/5/vinfo.html", reason));
      EXPECT_FALSE(rig.Engine.Ready());
    }
    EXPECT_EQ(rig.Folder.LogFiles(), c.Files);
    for (const auto& entry : fs::recursive_directory_iterator(rig.Folder.Dir()))
      EXPECT_EQ(entry.path().string().find(AtomicTempSuffix), std::string::npos) << entry.path();
  }
  signal(SIGXFSZ, SIG_DFL);
}

// Set-Cookie headers of odd forms on robots.txt: the job goes on, and the cookies that go
// back out follow the sending rule in a well-formed header.
TEST_F(FaultServer, OddSetCookieHeadersLeaveTheJobAndTheRequestsSound) {
  const std::string set =
      "Set-Cookie: plain=1\r\n"
      "Set-Cookie: novalue\r\n"
      "Set-Cookie: =nameless\r\n"
      "Set-Cookie: empty=\r\n"
      "Set-Cookie:\r\n"
      "Set-Cookie: ;;;\r\n"
      "Set-Cookie: dup=1\r\n"
      "Set-Cookie: dup=2\r\n"
      "set-cookie: lower=1\r\n"
      "Set-cookie2: two=1\r\n"
      "Set-Cookie: spaced = a b ; Path = / \r\n"
      "Set-Cookie: gone=1; Max-Age=0\r\n"
      "Set-Cookie: past=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n"
      "Set-Cookie: badexpiry=1; Expires=never\r\n"
      "Set-Cookie: badage=1; Max-Age=soon\r\n"
      "Set-Cookie: hugeage=1; Max-Age=99999999999999999999\r\n"
      "Set-Cookie: secure=1; Secure\r\n"
      "Set-Cookie: elsewhere=1; Domain=other.example\r\n"
      "Set-Cookie: otherpath=1; Path=/other/\r\n"
      "Set-Cookie: jp=\x82\xa0\x82\xa2\r\n"
      "Set-Cookie: long=" +
      std::string(8000, 'L') + "\r\n";
  Server.On(Robots, [set](TRawConnection& c) {
    c.Answer(200, "User-agent: *\nDisallow: /private/\n", set);
  });

  EXPECT_EQ(RunVillage(), "");
  EXPECT_EQ(Rig.Window.Information, std::vector<std::string>{SDownloadCompleted});
  EXPECT_EQ(Rig.Folder.LogFiles(), WholeVillageFiles());

  const std::vector<std::string> heads = Server.Heads();
  ASSERT_GE(heads.size(), 2u);
  std::string cookie;
  for (const std::string& line : SplitLines(heads[1]))
    if (line.starts_with("Cookie: ")) cookie = line.substr(8);
  EXPECT_EQ(cookie,
            "layoutfilter=0; fixedfilter=0; plain=1; dup=2; lower=1; two=1; spaced=a b; "
            "badexpiry=1; badage=1; hugeage=1; jp=\x82\xa0\x82\xa2; long=" +
                std::string(8000, 'L'));
  for (const std::string& head : heads) {
    EXPECT_EQ(head.find('\0'), std::string::npos);
    for (size_t cr = head.find('\r'); cr != std::string::npos; cr = head.find('\r', cr + 1))
      EXPECT_EQ(head[cr + 1], '\n') << "a bare CR in the request head";
  }
}

// A cookie value that holds a bare CR would split the request head of every later request
// into lines of the server's choosing; such a cookie is not sent back.
TEST_F(FaultServer, ACookieWithControlBytesNeverReachesARequestHead) {
  Server.On(Robots, [](TRawConnection& c) {
    c.Answer(200, "User-agent: *\n", "Set-Cookie: a=1\rX-Injected: yes\r\nSet-Cookie: ok=1\r\n");
  });
  EXPECT_EQ(RunVillage(), "");
  const std::vector<std::string> heads = Server.Heads();
  ASSERT_GE(heads.size(), 2u);
  for (const std::string& head : heads)
    EXPECT_EQ(head.find("X-Injected"), std::string::npos) << head;
  EXPECT_NE(heads[1].find("ok=1"), std::string::npos) << heads[1];
}

}  // namespace
