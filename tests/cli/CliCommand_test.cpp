#include "cli/CliCommand.h"

#include <gtest/gtest.h>

#include "config/NVKTextCodec.h"

namespace {

struct TParseCase {
  std::vector<std::string> Args;
  TCliCommandKind Kind;
  std::string ID, Vid, BatchFile;  // UTF-8
  std::string Folder = "";
  bool Resume = false;
};

TEST(CliCommand, CommandsAndTheirOperands) {
  const TParseCase cases[] = {
      {{"get", "HN", "12"}, TCliCommandKind::Get, "HN", "12", ""},
      // Operands are kept as typed: the ID's case and blanks, a number that may not convert.
      {{"get", "ほの 1", " 0x1F"}, TCliCommandKind::Get, "ほの 1", " 0x1F", ""},
      {{"batch", "村/一覧.txt"}, TCliCommandKind::Batch, "", "", "村/一覧.txt"},
      {{"batch", "jobs.txt", "--resume"}, TCliCommandKind::Batch, "", "", "jobs.txt", "", true},
      {{"batch", "--resume", "jobs.txt"}, TCliCommandKind::Batch, "", "", "jobs.txt", "", true},
      {{"list"}, TCliCommandKind::List, "", "", ""},
      {{"index"}, TCliCommandKind::Index, "", "", ""},
      {{"servers"}, TCliCommandKind::Servers, "", "", ""},
      {{"verify", "HN", "1"}, TCliCommandKind::Verify, "HN", "1", ""},
      {{"verify", "ログ/HN/kvr/1"}, TCliCommandKind::Verify, "", "", "", "ログ/HN/kvr/1"},
      {{"--help"}, TCliCommandKind::Help, "", "", ""},
      {{"--version"}, TCliCommandKind::Version, "", "", ""},
  };
  for (const TParseCase& c : cases) {
    const TCliCommand command = ParseCliCommand(c.Args);
    EXPECT_EQ(command.Kind, c.Kind) << c.Args[0];
    EXPECT_EQ(command.ID, UTF8ToCP932(c.ID));
    EXPECT_EQ(command.Vid, UTF8ToCP932(c.Vid));
    EXPECT_EQ(command.BatchFile, UTF8ToCP932(c.BatchFile));
    EXPECT_EQ(command.Resume, c.Resume);
    EXPECT_EQ(command.Folder, UTF8ToCP932(c.Folder));
  }
}

TEST(CliCommand, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"fetch"},
      {"GET", "HN", "1"},
      {"get", "HN"},
      {"get", "HN", "1", "2"},
      {"batch"},
      {"servers", "x"},
      {"--version", "x"},
      {"verify"},
      {"verify", "HN", "1", "2"},
      {"batch", "--resume"},
      {"batch", "a", "b"},
      {"get", "HN", "1", "--resume"},
      {"list", "x"},
      {"index", "--resume"},
  };
  for (const auto& args : cases)
    EXPECT_THROW(ParseCliCommand(args), ECliUsage) << (args.empty() ? "" : args[0]);
}

}  // namespace
