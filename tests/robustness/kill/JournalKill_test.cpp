// naveko-cli archiving a complete village killed with SIGKILL while any of its requests is
// answered, or in the wait after a page or an image, then run again: the second run asks for
// robots.txt, the end page and only what the killed one had not saved, and leaves the files
// of an uninterrupted job with no temporary file and no journal. The program's clock jumps
// over the waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "CliTestSupport.h"
#include "VillageServer.h"
#include "archive/VillageJournal.h"
#include "archive/VillageManifest.h"
#include "cli/CliCommand.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One program folder for naveko-cli-driven with a complete archive of the server's village.
class TProgram {
 public:
  explicit TProgram(const TVillageServer& server) {
    fs::copy_file(NAVEKO_CLI_DRIVEN, Folder.Path() / "naveko-cli-driven");
    WriteFile(Folder.Path() / "naveko.ini",
              "[Grobal]\r\nVersion=1\r\nLogPath=\"" + (Folder.Path() / "log").string() +
                  "/\"\r\nDownloadInterval=10\r\n[Server_TEST]\r\nServerName=\"" +
                  UTF8ToCP932("試験サーバ") + "\"\r\nURL=\"" + server.Origin() +
                  "/kvr/index.cgi\"\r\n");
  }
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> env = {}) const {
    env.push_back("XDG_RUNTIME_DIR=" + Runtime.Path().string());
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{(Folder.Path() / "naveko-cli-driven").string(), "get", "TEST",
                                 "5"},
        TChildProcess::TOptions{.Env = env});
  }
  fs::path Log() const { return Folder.Path() / "log"; }
  std::string Village() const { return UTF8ToCP932((Log() / "TEST/kvr/5").string()) + "/"; }
  // The saved files with their bytes; the manifest, the WARC file and the index page hold
  // the times of their run.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const std::string& file : ListFiles(Log()))
      if (!file.ends_with(VillageManifestName) && !file.ends_with(".warc.gz") &&
          file != "index.html")
        files.push_back(file + "\n" + ReadFile(Log() / file));
    return files;
  }
  std::vector<std::string> Left(const std::string& part) const {
    std::vector<std::string> files;
    for (const std::string& file : ListFiles(Log()))
      if (file.find(part) != std::string::npos) files.push_back(file);
    return files;
  }

  TTempFolder Folder, Runtime;
};

class JournalKill : public testing::Test {
 public:
  void SetUp() override {
    Server.ServeVillage();
    TProgram reference(Server);
    auto cli = reference.Start();
    ASSERT_EQ(cli->Wait(), CliExitOK) << cli->Out() << cli->Err();
    All = Server.Requests();
    Whole = reference.Files();
  }
  // The run after a kill that came when `kept` requests had their answers saved; what the
  // kill left under a temporary name goes.
  void RunAgain(const TProgram& program, size_t kept) {
    EXPECT_FALSE(FileExists(program.Village() + VillageManifestName));
    if (kept >= 2) {
      EXPECT_TRUE(ReadVillageJournal(program.Village()));
    }
    const size_t before = Server.Requests().size();
    auto cli = program.Start();
    ASSERT_EQ(cli->Wait(), CliExitOK) << cli->Out() << cli->Err();
    const std::vector<std::string> requests = Server.Requests();
    std::vector<std::string> expected(All.begin(), All.begin() + 2);
    expected.insert(expected.end(), All.begin() + static_cast<long>(std::max<size_t>(kept, 2)),
                    All.end());
    EXPECT_EQ(
        std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()),
        expected);
    EXPECT_EQ(program.Files(), Whole);
    EXPECT_EQ(program.Left("#nvk-"), std::vector<std::string>{});
    EXPECT_EQ(program.Left("naveko-journal"), std::vector<std::string>{});
  }

  TVillageServer Server;
  std::vector<std::string> All;
  std::vector<std::string> Whole;
};

TEST_F(JournalKill, KilledWhileAnyRequestIsAnsweredTheVillageResumesThere) {
  // The answer to request number `holdAt` waits until the client is killed.
  std::atomic<size_t> seen = 0, holdAt = 0;
  std::atomic<bool> held = false, killed = false;
  Server.OnRequest = [&](const std::string&) {
    if (++seen != holdAt) return;
    held = true;
    while (!killed) std::this_thread::sleep_for(5ms);
    held = false;
  };
  for (size_t count = 1; count <= All.size(); ++count) {
    SCOPED_TRACE(All[count - 1]);
    TProgram program(Server);
    seen = 0;
    killed = false;
    holdAt = count;
    auto cli = program.Start();
    for (auto end = std::chrono::steady_clock::now() + 60s; !held;) {
      ASSERT_LT(std::chrono::steady_clock::now(), end);
      std::this_thread::sleep_for(5ms);
    }
    cli->Signal(SIGKILL);
    EXPECT_EQ(cli->Wait(), 128 + SIGKILL);
    holdAt = 0;
    killed = true;
    while (held) std::this_thread::sleep_for(5ms);
    RunAgain(program, count - 1);
  }
}

TEST_F(JournalKill, KilledInTheWaitAfterAPageOrAnImageTheVillageResumesThere) {
  const std::pair<std::string, std::string> moments[] = {
      {"TEST/kvr/5/vinfo.html", "/kvr/index.cgi?vid=5&cmd=vinfo"},
      {"TEST/kvr/img/b.png", "/kvr/img/b.png"}};
  for (const auto& [saved, target] : moments) {
    SCOPED_TRACE(saved);
    TProgram program(Server);
    auto cli = program.Start({"NAVEKO_DRIVEN_HOLD=" + (program.Log() / saved).string()});
    ASSERT_TRUE(cli->WaitForOutput(saved + " に保存しました。\n", 60s)) << cli->Out();
    std::this_thread::sleep_for(100ms);
    cli->Signal(SIGKILL);
    EXPECT_EQ(cli->Wait(), 128 + SIGKILL);
    RunAgain(program, std::find(All.begin(), All.end(), target) - All.begin() + 1);
  }
}

}  // namespace
