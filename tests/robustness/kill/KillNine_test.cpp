// naveko-cli killed with SIGKILL in the middle of a page, in the middle of an asset and
// between two requests, then run again to its end: the archive is the one an uninterrupted
// job leaves, byte for byte, with no temporary file. The program's clock jumps over the
// waits; the slow server holds the first two moments and the clock's hold the third. The
// four runs go on side by side, each with its own server and program folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "CliTestSupport.h"
#include "cli/CliCommand.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

// Bytes that no line-end conversion or text handling would leave alone.
std::string AssetBytes() {
  std::string bytes;
  unsigned state = 12345;
  for (int i = 0; i < 12 * 1024; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}

// A finished village of one day whose end page and one image come slowly, a kilobyte at a
// time; the other pages come at once.
class TSlowVillage {
 public:
  TSlowVillage() {
    FServer.Get("/robots.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("User-agent: *\nDisallow: /private/\n", "text/plain");
    });
    FServer.Get("/kvr/img/a.png", [this](const httplib::Request&, httplib::Response& res) {
      Slowly(res, AssetBytes(), "image/png", FAssetStarted);
    });
    FServer.Get("/kvr/", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string cmd = req.get_param_value("cmd");
      std::string page;
      if (cmd == "vinfo")
        page = "<html><title>vinfo</title><a href=\"?vid=1\">" + SJ("戻る") + "</a></html>\n";
      else if (cmd == "memo" || cmd == "hist")
        page = "<html><title>" + cmd + "</title>\n<p>" + SJ("メモはありません") + "</p></html>\n";
      else if (req.has_param("turn"))
        page =
            "<html><title>0</title>\n<img src=\"./img/a.png\">\n<a href=\"?vid=1&amp;turn=0"
            "&amp;cmd=memo\">memo</a>\n</html>\n";
      if (!page.empty()) {
        res.set_content(page, "text/html; charset=Shift_JIS");
        return;
      }
      std::string end = "<html>\n<head><title>" + SJ("終了 1 小さな村") +
                        "</title></head>\n<body>\n<h2>" + SJ("1 小さな村") +
                        "</h2>\n<img src=\"./img/a.png\">\n";
      while (end.size() < 8 * 1024)
        end += "<a href=\"?vid=1&amp;turn=0\">" + SJ("プロローグ") + "</a><br>\n";
      Slowly(res, end + "</body>\n</html>\n", "text/html; charset=Shift_JIS", FEndPageStarted);
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TSlowVillage() {
    FStopping = true;
    FServer.stop();
    FThread.join();
  }

  int Port() const { return FPort; }
  // Waits until the first kilobyte of the end page or the image has gone out.
  bool WaitForEndPage() const { return WaitFor(FEndPageStarted); }
  bool WaitForAsset() const { return WaitFor(FAssetStarted); }

 private:
  void Slowly(httplib::Response& res, std::string body, const char* type,
              std::atomic<bool>& started) {
    const size_t size = body.size();
    res.set_content_provider(
        size, type,
        [this, body = std::move(body), &started](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) std::this_thread::sleep_for(100ms);
          const size_t n = std::min<size_t>(1024, body.size() - offset);
          const bool sent = !FStopping && sink.write(body.data() + offset, n);
          started = true;
          return sent;
        });
  }
  static bool WaitFor(const std::atomic<bool>& flag) {
    for (auto end = std::chrono::steady_clock::now() + 60s; !flag;) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<bool> FStopping{false}, FEndPageStarted{false}, FAssetStarted{false};
};

enum class TMoment { Never, DuringAPage, DuringAnAsset, BetweenRequests };

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().string().find(AtomicTempSuffix) != std::string::npos)
      found.push_back(fs::relative(entry.path(), folder));
  return found;
}

// One program folder with its own server: killed at the moment given, then run to its end.
class TRun {
 public:
  explicit TRun(TMoment moment) : FMoment(moment) {
    fs::copy_file(NAVEKO_CLI_DRIVEN, Program.Path() / "naveko-cli-driven");
    WriteTestIni(Program.Path(), Server.Port());
  }

  void Go() {
    if (FMoment != TMoment::Never) Interrupted();
    auto cli = Start({});
    Status = cli->Wait();
    Output = cli->Out() + cli->Err();
  }

  std::vector<std::string> Files() const { return ListFiles(Log()); }
  std::string File(const std::string& relative) const { return ReadFile(Log() / relative); }
  fs::path Log() const { return Program.Path() / "log"; }

  int Status = -1;
  std::string Output;
  std::vector<std::string> LeftByTheKill;  // files below the log folder right after it

 private:
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> env) {
    env.push_back("XDG_RUNTIME_DIR=" + Runtime.Path().string());
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{(Program.Path() / "naveko-cli-driven").string(), "get", "TEST",
                                 "1"},
        TChildProcess::TOptions{.Env = env});
  }

  void Interrupted() {
    // Between requests: the wait that follows the end page's save lasts until the kill.
    std::vector<std::string> env;
    if (FMoment == TMoment::BetweenRequests)
      env.push_back("NAVEKO_DRIVEN_HOLD=" + (Log() / "TEST/kvr/1/endpage.html").string());
    auto cli = Start(env);
    switch (FMoment) {
      case TMoment::DuringAPage:
        ASSERT_TRUE(Server.WaitForEndPage());
        break;
      case TMoment::DuringAnAsset:
        ASSERT_TRUE(Server.WaitForAsset());
        break;
      default:
        ASSERT_TRUE(cli->WaitForOutput("endpage.html に保存しました。\n", 60s)) << cli->Out();
        break;
    }
    std::this_thread::sleep_for(300ms);
    cli->Signal(SIGKILL);
    ASSERT_EQ(cli->Wait(), 128 + SIGKILL) << cli->Out() << cli->Err();
    LeftByTheKill = ListFiles(Log());
  }

  TMoment FMoment;
  TSlowVillage Server;
  TTempFolder Program, Runtime;
};

TEST(KillNine, AJobRunAgainAfterSIGKILLLeavesTheArchiveOfAnUninterruptedOne) {
  TRun reference(TMoment::Never), page(TMoment::DuringAPage), asset(TMoment::DuringAnAsset),
      between(TMoment::BetweenRequests);
  std::vector<std::thread> threads;
  for (TRun* run : {&reference, &page, &asset, &between})
    threads.emplace_back([run] { run->Go(); });
  for (std::thread& t : threads) t.join();

  ASSERT_EQ(reference.Status, CliExitOK) << reference.Output;
  const std::vector<std::string> files = reference.Files();
  EXPECT_EQ(files,
            (std::vector<std::string>{"TEST/kvr/1/0_1.html", "TEST/kvr/1/0_memo.html",
                                      "TEST/kvr/1/0_memohist.html", "TEST/kvr/1/endpage.html",
                                      "TEST/kvr/1/naveko-village.json", "TEST/kvr/1/vinfo.html",
                                      "TEST/kvr/img/a.png", "index.html"}));
  EXPECT_EQ(reference.File("TEST/kvr/img/a.png"), AssetBytes());

  // What each kill left shows that it came at its moment.
  EXPECT_EQ(page.LeftByTheKill, std::vector<std::string>{});
  EXPECT_EQ(asset.LeftByTheKill,
            (std::vector<std::string>{"TEST/kvr/1/endpage.html",
                                      "TEST/kvr/img/a.png" + AtomicTempSuffix}));
  EXPECT_EQ(between.LeftByTheKill, std::vector<std::string>{"TEST/kvr/1/endpage.html"});

  for (const TRun* run : {&page, &asset, &between}) {
    EXPECT_EQ(run->Status, CliExitOK) << run->Output;
    ASSERT_EQ(run->Files(), files) << run->Output;
    // The manifest and the index page hold the times of their run.
    for (const std::string& file : files)
      if (!file.ends_with("naveko-village.json") && file != "index.html") {
        EXPECT_EQ(run->File(file), reference.File(file)) << file;
      }
    EXPECT_EQ(TemporaryFiles(run->Log()), std::vector<std::string>{});
  }
}

}  // namespace
