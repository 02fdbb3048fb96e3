#include "cli/CliBatch.h"

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "config/NVKTextCodec.h"
#include "engine/BatchJob.h"
#include "net/NVKHTTP.h"

namespace {

using K = TCliBatchStep::TKind;

std::vector<TKVRServer> Servers() {
  std::vector<TKVRServer> servers(3);
  servers[0].ID = "HN";
  servers[1].ID = "AB";
  servers[1].URL = "first";
  servers[2].ID = "AB";
  servers[2].URL = "second";
  return servers;
}

// One step as the test writes it: kind, line, "ID VID" of a job or the message (UTF-8).
struct TStep {
  K Kind;
  int Line;
  std::string Text;
  bool operator==(const TStep&) const = default;
};

void PrintTo(const TStep& s, std::ostream* os) {
  *os << static_cast<int>(s.Kind) << " " << s.Line << " " << s.Text;
}

// The lines are given in UTF-8 and read as the CP932 bytes of a file, after rawBytes.
std::vector<TStep> Read(const std::string& utf8, const std::string& rawBytes = "") {
  std::vector<TStep> steps;
  for (const TCliBatchStep& step : ReadCliBatch(rawBytes + UTF8ToCP932(utf8), Servers())) {
    const std::string text = step.Kind == K::Job ? step.Server.ID + " " + std::to_string(step.Vid) +
                                                       " " + step.Server.URL
                                                 : CP932ToUTF8(step.Message);
    steps.push_back({step.Kind, step.Line, text});
  }
  return steps;
}

TEST(CliBatchTest, EveryLineIsAStepWithItsNumber) {
  // Both forms, command words in any letter case, the first of two servers with one ID,
  // blank lines and window commands without a step, and "!EXIT" where it stands.
  EXPECT_EQ(Read("HN,12\r\n!get AB, 3\n\n   \n!MINI\r!restore\nHN,0x10\n!Exit\nHN,1\n"),
            (std::vector<TStep>{{K::Job, 1, "HN 12 "},
                                {K::Job, 2, "AB 3 first"},
                                {K::Job, 7, "HN 16 "},
                                {K::Exit, 8, ""},
                                {K::Job, 9, "HN 1 "}}));
}

TEST(CliBatchTest, LinesThatCannotBeCarriedOutArePassedOverWithTheReason) {
  const std::string bad = "not a village number (a whole number from 1 up): ";
  EXPECT_EQ(Read("garbage line\n!GET garbage\nXX,5\nhn,1\nHN ,1\n!FOO\n!GET\nHN,abc\nHN,0\n"
                 "HN,1 \nHN,-2\n"),
            (std::vector<TStep>{
                {K::PassOver, 1, "not a line of the form ID,VID: garbage line"},
                {K::PassOver, 2, "not a line of the form ID,VID: !GET garbage"},
                {K::PassOver, 3, "unknown server ID: XX (configured: HN, AB, AB)"},
                {K::PassOver, 4, "unknown server ID: hn (configured: HN, AB, AB)"},
                {K::PassOver, 5, "unknown server ID: HN  (configured: HN, AB, AB)"},
                {K::PassOver, 6, "unknown command: !FOO"},
                {K::PassOver, 7, "unknown command: !GET"},
                {K::PassOver, 8, bad + "abc"},
                {K::PassOver, 9, bad + "0"},
                {K::PassOver, 10, bad + "1 "},
                {K::PassOver, 11, bad + "-2"},
            }));
}

TEST(CliBatchTest, AByteOrderMarkIsReportedAndTheFirstLineRead) {
  EXPECT_EQ(Read("HN,1\nHN,2\n", "\xEF\xBB\xBF"),
            (std::vector<TStep>{
                {K::Note, 1, "a UTF-8 byte-order mark is ignored (batch files are read as CP932)"},
                {K::Job, 1, "HN 1 "},
                {K::Job, 2, "HN 2 "}}));
  EXPECT_EQ(Read(""), std::vector<TStep>{});
}

// A line that an editor wrote in UTF-8 names no server as CP932 reads it: said once.
TEST(CliBatchTest, ALinePassedOverThatLooksLikeUTF8IsSaidOnce) {
  const std::string utf8 = "霧笛,1\n村,2\n";
  const std::string unknown = "unknown server ID: ";
  const std::string configured = " (configured: HN, AB, AB)";
  EXPECT_EQ(Read("", utf8),
            (std::vector<TStep>{
                {K::Note, 1,
                 "「霧笛,1」は UTF-8 で書かれているようです。バッチファイルは CP932 (Shift_JIS) "
                 "として読み込みます。"},
                {K::PassOver, 1, unknown + CP932ToUTF8("霧笛") + configured},
                {K::PassOver, 2, unknown + CP932ToUTF8("村") + configured}}));
  // The same text in CP932 is what a batch file should hold: no hint.
  EXPECT_EQ(Read(utf8), (std::vector<TStep>{{K::PassOver, 1, unknown + "霧笛" + configured},
                                            {K::PassOver, 2, unknown + "村" + configured}}));
}

// The desktop's runner and naveko-cli read one grammar, each with its own rules: the first
// drops in silence what it cannot carry out and stops at a number that is no integer, the
// second passes such lines over with the reason.
TEST(CliBatchTest, TheDesktopAndTheCliReadTheSameLinesEachInItsOwnWay) {
  const std::string notInteger = "Error '%s' は整数ではありません";
  const std::string bad = "PassOver not a village number (a whole number from 1 up): ";
  const struct {
    std::string File;  // the file's bytes
    std::vector<std::string> Desktop;
    std::vector<std::string> Cli;
  } cases[] = {
      {"!get T1, 5", {"Start 5"}, {"Job T1 5"}},
      {"\n", {}, {}},
      {"  \n", {FormatS(notInteger, "!GET   ")}, {}},
      {"\xEF\xBB\xBFT1,5",
       {},
       {"Note a UTF-8 byte-order mark is ignored (batch files are read as CP932)", "Job T1 5"}},
      {"!FOO", {}, {"PassOver unknown command: !FOO"}},
      {"XX,5", {}, {"PassOver unknown server ID: XX (configured: T1)"}},
      {"T1,x", {FormatS(notInteger, "x")}, {bad + "x"}},
      {"T1,0", {"Start 0"}, {bad + "0"}},
      {"!GET T1",
       {FormatS(notInteger, "!GET T1")},
       {"PassOver not a line of the form ID,VID: !GET T1"}},
  };
  TEngineRig rig;
  rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", "http://127.0.0.1:9/kvr/index.cgi"));
  rig.Create();
  const std::vector<TKVRServer>& servers = rig.Engine.Servers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TNVKHTTP http;
    TDownloadJob job(rig.Window, rig.Engine.Settings(), http);
    TBatchRunner runner(job);
    runner.LoadBatchJob({rig.Folder.WriteFile("batch.txt", c.File)});
    rig.Window.Events.clear();
    const std::string error = TEngineRig::ErrorOf([&] { runner.ExecuteBatchJob(); });
    std::vector<std::string> desktop;
    for (const std::string& event : rig.Window.Events)
      if (event.starts_with("Counters ") && event.ends_with(" 0 0 1 1"))
        desktop.push_back("Start " + event.substr(9, event.size() - 9 - 8));
    if (!error.empty()) desktop.push_back("Error " + CP932ToUTF8(error));
    EXPECT_EQ(desktop, c.Desktop);

    std::vector<std::string> cli;
    const char* const kinds[] = {"Job", "PassOver", "Note", "Exit"};
    for (const TCliBatchStep& step : ReadCliBatch(c.File, servers))
      cli.push_back(std::string(kinds[static_cast<int>(step.Kind)]) + " " +
                    (step.Kind == K::Job ? step.Server.ID + " " + std::to_string(step.Vid)
                                         : CP932ToUTF8(step.Message)));
    EXPECT_EQ(cli, c.Cli);
  }
}

}  // namespace
