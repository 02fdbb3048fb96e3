// The batch runner, from the program's start to the end of its last job.

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "VillageServer.h"
#include "engine/BatchJob.h"
#include "net/NVKHTTP.h"

namespace {

struct TBatchCase {
  const char* Name;
  const char* File;  // the batch file's bytes
  // What happens, in order: "Start <vid>", "Minimize", "Restore", "Close", "Info <text>",
  // "Error <message>".
  std::vector<std::string> Outline;
  bool Ready;  // the mode at the end
  // After the batch has run, the user starts village 5 from the button and it runs.
  bool UserStartsAJob = false;
};

void PrintTo(const TBatchCase& c, std::ostream* os) { *os << c.Name; }

class BatchJob : public testing::TestWithParam<TBatchCase> {
 protected:
  void SetUp() override {
    Server.ServeVillage();
    Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"));
  }

  // The program's start with the batch file, then the ticks; failures are noted like the
  // program's error box would show them.
  void StartProgram(const std::string& batch) {
    Rig.Engine.FormCreate(Rig.Folder.Dir(), {Rig.Folder.WriteFile("batch.txt", batch)});
    Note(TEngineRig::ErrorOf([this] { Rig.Engine.EndStarting(); }));
    Note(Rig.Run());
  }

  void Note(const std::string& error) {
    if (!error.empty()) Rig.Window.Events.push_back("Error " + error);
  }

  std::vector<std::string> Outline() const {
    std::vector<std::string> outline;
    for (const std::string& event : Rig.Window.Events) {
      // StartDownload alone shows the counters with task 0.
      if (event.starts_with("Counters ") && event.ends_with(" 0 0 1 1"))
        outline.push_back("Start " + event.substr(9, event.size() - 9 - 8));
      else if (event == "Minimize" || event == "Restore" || event == "Close" ||
               event.starts_with("Info ") || event.starts_with("Error "))
        outline.push_back(event);
    }
    return outline;
  }

  TVillageServer Server;
  TEngineRig Rig;
};

TEST_P(BatchJob, RunsItsLines) {
  const TBatchCase& c = GetParam();
  StartProgram(c.File);
  if (c.UserStartsAJob) {
    Note(TEngineRig::ErrorOf([this] { Rig.Start(5); }));
    Note(Rig.Run());
  }
  EXPECT_EQ(Outline(), c.Outline);
  EXPECT_EQ(Rig.Engine.Ready(), c.Ready);
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
}

const std::string BatchDone = "Info " + SJ("バッチ処理を完了しました。");
const std::string JobDone = "Info " + SJ("ダウンロードを完了しました。");
const std::string Failed404 = "Error HTTP/1.1 404 Not Found";

std::vector<TBatchCase> BatchCases() {
  return {
      {"ShortForm", "T1,5\r\n", {"Start 5", BatchDone}, true},
      {"CommandWordsInAnyCase",
       "!mini\n!Restore\n!get T1,5\n!eXiT\n",
       {"Minimize", "Restore", "Start 5", "Close", BatchDone},
       true},
      {"ExitDuringStartUpHasNoEffect", "!EXIT\nT1,5", {"Start 5", BatchDone}, true},
      {"IDInAnotherCaseNamesNoServer", "t1,5\nT1,5", {"Start 5", BatchDone}, true},
      {"NotQuiteCommandsAreDropped",
       "!GET\n!GETT1,5\n!EXIT \n!FOO\nT1,5",
       {"Start 5", BatchDone},
       true},
      {"BlankAfterTheComma", "!GET T1, 5", {"Start 5", BatchDone}, true},
      {"EmptyLinesAreDropped", "\n\nT1,5\n\n", {"Start 5", BatchDone}, true},
      {"ALineOfBlanksIsAShortFormLine",
       " \nT1,5",
       {"Error " + SJ("'!GET  ' は整数ではありません"), "Start 5", "Start 5", JobDone},
       true,
       true},
      {"WindowCommandsOnly", "!MINI\n!RESTORE\n", {"Minimize", "Restore", BatchDone}, true},
      // The failure leaves the first line gone and the rest for the next job's end.
      {"BlankAfterTheNumber",
       "T1,5 \nT1,5",
       {"Error " + SJ("'5 ' は整数ではありません"), "Start 5", "Start 5", JobDone},
       true,
       true},
      {"NumberFailsAtTheEndOfAJob",
       "T1,5\nT1,x\nT1,5",
       {"Start 5", "Error " + SJ("'x' は整数ではありません")},
       false},
      {"StoppedBatchJobIsTakenUpAfterTheUsersNextJob",
       "T1,6\nT1,5",
       {"Start 6", Failed404, "Start 5", "Start 5", JobDone},
       true,
       true},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchJob, testing::ValuesIn(BatchCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

class BatchStart : public BatchJob {};

TEST_F(BatchStart, ShowsTheFileLinesThenPutsTheFirstJobBackInItsLongForm) {
  const std::string path = Rig.Folder.WriteFile("batch.txt", "!mini\r\nt1,5\r\n!exit\r\n");
  TNVKIniFile settings("");
  TNVKHTTP http;
  TDownloadJob job(Rig.Window, settings, http);
  TBatchRunner batch(job);
  batch.LoadBatchJob({path, "ignored"});
  EXPECT_EQ(batch.Lines(), (std::deque<std::string>{"!mini", "t1,5", "!exit"}));

  Rig.Engine.FormCreate(Rig.Folder.Dir(), {path});
  EXPECT_EQ(Rig.Engine.BatchLines(), (std::deque<std::string>{"!GET t1,5", "!exit"}));
  EXPECT_TRUE(Rig.Engine.BatchMode());
  EXPECT_TRUE(Rig.Engine.BatchPanelVisible());
  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_EQ(Rig.Engine.State().Countdown, 10);
}

TEST_F(BatchStart, NoBatchWithoutAnExistingFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {Rig.Folder.Dir() + "missing.txt"}}) {
    Rig.Engine.FormCreate(Rig.Folder.Dir(), args);
    Rig.Engine.EndStarting();
    EXPECT_FALSE(Rig.Engine.BatchMode());
    EXPECT_FALSE(Rig.Engine.BatchPanelVisible());
    EXPECT_TRUE(Rig.Window.Information.empty());
    EXPECT_TRUE(Rig.Window.Log.empty());
  }
}

TEST_F(BatchStart, TheStopButtonEndsTheBatch) {
  Rig.Engine.FormCreate(Rig.Folder.Dir(), {Rig.Folder.WriteFile("batch.txt", "T1,5\nT1,5")});
  Rig.Engine.EndStarting();
  ASSERT_EQ(Rig.Run(15), "");
  Rig.Engine.StopDownload();

  EXPECT_TRUE(Rig.Engine.Ready());
  EXPECT_FALSE(Rig.Engine.BatchMode());
  EXPECT_TRUE(Rig.Engine.BatchLines().empty());
  EXPECT_TRUE(Rig.Engine.Queue().empty());
  EXPECT_FALSE(Rig.Engine.State().TimerEnabled);
  EXPECT_EQ(Rig.Window.Log.back(), SJ("ダウンロードを中止しました。"));
  EXPECT_EQ(ExecuteButtonCaption(Rig.Engine.Ready()), SJ("実　行"));
}

}  // namespace

// What the window takes as a batch file when one is opened or dropped on it.
TEST(BatchText, CommandsAndVillageLinesOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"HN,12\r\n", true},
      {"!GET HN, 3\n\n!exit\n", true},
      {"!MINI\n!RESTORE\n", true},
      {"HN,0x10\n!FOO\n", true},
      {"", false},
      {"\r\n  \n", false},
      {"HN,12\nsome text\n", false},
      {"a,b,c\n", false},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
      {std::string("HN,1\0", 5), false},
  };
  for (const auto& [text, batch] : cases) EXPECT_EQ(IsBatchText(text), batch) << text;
}
