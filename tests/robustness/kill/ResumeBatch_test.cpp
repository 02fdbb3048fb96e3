// A batch of three villages killed with SIGKILL in the middle of the second, then run again
// with --resume: the first is passed over without a request, the second and third are
// fetched once each, and all three are saved whole. The program's clock jumps over the
// waits, and holds after the second village's end page until the kill.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "CliTestSupport.h"
#include "archive/VillageManifest.h"
#include "cli/CliCommand.h"
#include "config/NVKTextCodec.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The request targets of the server's log, one per line ("GET\ttarget\tstatus\tcookie").
std::vector<std::string> LoggedTargets(const fs::path& log) {
  std::vector<std::string> targets;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    targets.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
  }
  return targets;
}

std::vector<std::string> VillageTargets(int vid) {
  const std::string v = "/kvr/?vid=" + std::to_string(vid);
  return {v, v + "&cmd=vinfo", v + "&turn=0&move=page&pageno=1&row=200",
          v + "&turn=0&row=200&cmd=memo", v + "&turn=0&row=200&cmd=hist"};
}

TEST(ResumeBatch, AKilledBatchRunAgainWithResumeFetchesEachRemainingVillageOnce) {
  TTempFolder program, runtime, data, logs;
  // Villages 11, 12 and 13: copies of the test data's village 1 under their own numbers.
  fs::copy(TestData("cli/data"), data.Path(), fs::copy_options::recursive);
  for (int vid : {11, 12, 13}) {
    const fs::path folder = data.Path() / "villages" / std::to_string(vid);
    fs::copy(data.Path() / "villages/1", folder);
    std::string end = ReadFile(folder / "index.html");
    const std::string title = UTF8ToCP932("1 試験の村");
    end.replace(end.find(title), title.size(), UTF8ToCP932(std::to_string(vid) + " 試験の村"));
    WriteFile(folder / "index.html", end);
  }
  TDemoServerProcess server(data.Path().string(), (logs.Path() / "server.log").string());
  fs::copy_file(NAVEKO_CLI_DRIVEN, program.Path() / "naveko-cli-driven");
  WriteTestIni(program.Path(), server.Port());
  WriteFile(program.Path() / "jobs.txt", "TEST,11\r\nTEST,12\r\nTEST,13\r\n");
  auto start = [&](std::vector<std::string> args, std::vector<std::string> env) {
    args.insert(args.begin(), (program.Path() / "naveko-cli-driven").string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.Path().string());
    return std::make_unique<TChildProcess>(args, TChildProcess::TOptions{.Env = env});
  };
  const std::string log = UTF8ToCP932((program.Path() / "log").string()) + "/";
  auto village = [&](int vid) { return log + "TEST/kvr/" + std::to_string(vid) + "/"; };

  {
    const fs::path held = program.Path() / "log/TEST/kvr/12/endpage.html";
    auto cli = start({"batch", (program.Path() / "jobs.txt").string()},
                     {"NAVEKO_DRIVEN_HOLD=" + held.string()});
    ASSERT_TRUE(cli->WaitForOutput("kvr/12/endpage.html に保存しました。\n", 60s)) << cli->Out();
    cli->Signal(SIGKILL);
    ASSERT_EQ(cli->Wait(), 128 + SIGKILL);
  }
  EXPECT_TRUE(FileExists(village(11) + VillageManifestName));
  EXPECT_FALSE(FileExists(village(12) + VillageManifestName));
  const size_t firstRun = LoggedTargets(logs.Path() / "server.log").size();

  auto cli = start({"batch", (program.Path() / "jobs.txt").string(), "--resume"}, {});
  ASSERT_EQ(cli->Wait(), CliExitOK) << cli->Out() << cli->Err();
  EXPECT_TRUE(cli->Out().starts_with("TEST の 11 村は保存済みなのでスキップします。\n"))
      << cli->Out();
  EXPECT_NE(cli->Out().find("\nSummary: 2 saved, 1 skipped as saved, 0 refused, 0 failed, 0 "
                            "stopped, 0 lines passed over\n"),
            std::string::npos)
      << cli->Out();

  std::vector<std::string> again = LoggedTargets(logs.Path() / "server.log");
  again.erase(again.begin(), again.begin() + firstRun);
  std::vector<std::string> expected = {"/robots.txt"};
  for (const std::string& target : VillageTargets(12)) expected.push_back(target);
  expected.push_back("/robots.txt");
  for (const std::string& target : VillageTargets(13)) expected.push_back(target);
  EXPECT_EQ(again, expected);

  for (int vid : {11, 12, 13}) {
    const std::optional<TVillageManifest> manifest = ReadVillageManifest(village(vid));
    ASSERT_TRUE(manifest) << vid;
    EXPECT_EQ(manifest->Vid, vid);
    EXPECT_EQ(manifest->Files.size(), 6u) << vid;  // five pages and the image
    EXPECT_TRUE(CompareManifestFiles(log + "TEST/", *manifest, TManifestCheck::Contents).empty())
        << vid;
  }
}

}  // namespace
