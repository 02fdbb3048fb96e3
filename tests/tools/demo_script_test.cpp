// tools/demo.sh as a user runs it, on the programs of this build: naveko-cli is the one
// whose clock does not wait, so the demo village takes no real seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Build.Path() / "bin");
    fs::copy_file(NAVEKO_CLI_DRIVEN, Build.Path() / "bin/naveko-cli");
    fs::copy_file(NAVEKO_DEMO_SERVER, Build.Path() / "bin/naveko-demo-server");
  }

  // The demo in a temporary folder of its own, on a port the system picks.
  std::unique_ptr<TChildProcess> Demo(const std::string& village) {
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{FindOnPath("bash"), NAVEKO_SOURCE_DIR "/tools/demo.sh", village},
        TChildProcess::TOptions{.Env = {"NAVEKO_DEMO_BUILD=" + Build.Path().string(),
                                        "NAVEKO_DEMO_PORT=0", "TMPDIR=" + Temp.Path().string(),
                                        "XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
  }
  // A command line that the demo printed, run from the root folder, as a user would paste
  // it into another terminal.
  std::unique_ptr<TChildProcess> Paste(const std::string& line) {
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{FindOnPath("bash"), "-c", "cd / && " + line},
        TChildProcess::TOptions{.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
  }
  bool TempIsEmpty() const { return fs::is_empty(Temp.Path()); }

  TTempFolder Build, Temp, Runtime;
};

// The lines after `heading` that are indented, without the indent.
std::vector<std::string> Commands(const std::string& out, const std::string& heading) {
  std::vector<std::string> commands;
  std::istringstream lines(out.substr(out.find(heading + "\n") + heading.size() + 1));
  for (std::string line; std::getline(lines, line) && line.starts_with("  ");)
    commands.push_back(line.substr(2));
  return commands;
}

TEST_F(DemoScript, ClosingLinesAreCommandsThatWorkOnTheSavedVillage) {
  auto demo = Demo("1");
  ASSERT_EQ(demo->Wait(), 0) << demo->Out() << demo->Err();
  const std::vector<std::string> check =
      Commands(demo->Out(), "Check the saved village offline, and list the saved villages:");
  ASSERT_EQ(check.size(), 2u) << demo->Out();
  EXPECT_TRUE(check[0].ends_with("/naveko-cli verify HN 1")) << check[0];

  auto verify = Paste(check[0]);
  EXPECT_EQ(verify->Wait(), 0) << verify->Out() << verify->Err();
  auto list = Paste(check[1]);
  EXPECT_EQ(list->Wait(), 0) << list->Err();
  EXPECT_NE(list->Out().find("HN\t1\t"), std::string::npos) << list->Out();

  // The last line removes what the demo left, and nothing else is left.
  const std::vector<std::string> remove =
      Commands(demo->Out(), "Remove the demo's folder, village included, with:");
  ASSERT_EQ(remove.size(), 1u) << demo->Out();
  EXPECT_EQ(Paste(remove[0])->Wait(), 0);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DemoScript, AFailedDemoLeavesNoFolderBehind) {
  // Village 2 has not ended: it is refused.
  auto demo = Demo("2");
  EXPECT_EQ(demo->Wait(), 1) << demo->Out() << demo->Err();
  EXPECT_EQ(demo->Out().find("Check the saved village"), std::string::npos);
  EXPECT_TRUE(TempIsEmpty());
}

}  // namespace
