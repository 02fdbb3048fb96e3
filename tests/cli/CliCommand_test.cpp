/*
 * Feeds word lists to ParseCliCommand and compares the TCliCommand it returns, or the message of
 * the ECliUsage it throws, with tables of expected values. The words go in as UTF-8 while the
 * parser's strings come out in CP932, so texts that may hold Japanese are converted where they are
 * compared. The last test works from the help text instead: HelpNames takes the names out of it,
 * the parser must know the commands among them, and Names looks for each name in the documents. A
 * name new in the help therefore fails here until the documents carry it.
 */
#include "cli/CliCommand.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "TestFiles.h"
#include "config/NVKTextCodec.h"

namespace {

// A row gives what the whole command must look like: members its command does not use stand as ""
// or 0 and are compared too.
struct TParseCase {
  std::vector<std::string> Args;
  TCliCommandKind Kind;
  std::string ID;  // UTF-8
  int Vid;
  std::string BatchFile;  // UTF-8
  // {} stands for the defaults of TCliOptions. Two rows fill Quiet, Verbose and StopOnError by
  // position, so reordering those members changes what the rows mean.
  TCliOptions Options;
};

// Options may stand before, between or after the operands. " 0x1F" gives 31, so a leading blank
// and a hexadecimal prefix are accepted. In "get HN x -h" help wins over the bad number, and ID
// and Vid stay unset.
TEST(CliCommandTest, CommandsOperandsAndOptions) {
  const TParseCase cases[] = {
      {{"get", "HN", "12"}, TCliCommandKind::Get, "HN", 12, "", {}},
      // The ID is kept as typed; the number is read as the settings read integers.
      {{"get", "ほの 1", " 0x1F"}, TCliCommandKind::Get, "ほの 1", 31, "", {}},
      {{"batch", "村/一覧.txt"}, TCliCommandKind::Batch, "", 0, "村/一覧.txt", {}},
      {{"--quiet", "batch", "b.txt", "--stop-on-error"},
       TCliCommandKind::Batch,
       "",
       0,
       "b.txt",
       {true, false, true}},
      {{"get", "-v", "HN", "2"}, TCliCommandKind::Get, "HN", 2, "", {false, true, false}},
      // After "--" a word that begins with "-" is an operand.
      {{"batch", "--", "-q"}, TCliCommandKind::Batch, "", 0, "-q", {}},
      {{"servers"}, TCliCommandKind::Servers, "", 0, "", {}},
      {{"batch", "jobs.txt", "--resume"},
       TCliCommandKind::Batch,
       "",
       0,
       "jobs.txt",
       {.Resume = true}},
      {{"--resume", "batch", "jobs.txt"},
       TCliCommandKind::Batch,
       "",
       0,
       "jobs.txt",
       {.Resume = true}},
      {{"get", "--no-warc", "HN", "1"}, TCliCommandKind::Get, "HN", 1, "", {.NoWarc = true}},
      // --jobs takes the next word, or its value after "=".
      {{"batch", "--jobs", "3", "b.txt"}, TCliCommandKind::Batch, "", 0, "b.txt", {.Jobs = 3}},
      {{"--jobs=0", "mirror", "HN"}, TCliCommandKind::Mirror, "", 0, "", {.Jobs = 0}},
      {{"list"}, TCliCommandKind::List, "", 0, "", {}},
      {{"index"}, TCliCommandKind::Index, "", 0, "", {}},
      {{"verify", "HN", "1"}, TCliCommandKind::Verify, "HN", 1, "", {}},
      {{"--help"}, TCliCommandKind::Help, "", 0, "", {}},
      {{"get", "HN", "x", "-h"}, TCliCommandKind::Help, "", 0, "", {}},
      {{"--version"}, TCliCommandKind::Version, "", 0, "", {}},
  };
  for (const TParseCase& c : cases) {
    const TCliCommand command = ParseCliCommand(c.Args);
    // The first word labels a failure, so a row here needs at least one word; the empty command
    // line is in the usage table, which is labelled by message.
    EXPECT_EQ(command.Kind, c.Kind) << c.Args[0];
    EXPECT_EQ(command.ID, UTF8ToCP932(c.ID));
    EXPECT_EQ(command.Vid, c.Vid);
    EXPECT_EQ(command.BatchFile, UTF8ToCP932(c.BatchFile));
    EXPECT_EQ(command.Options.Quiet, c.Options.Quiet) << c.Args[0];
    EXPECT_EQ(command.Options.Verbose, c.Options.Verbose) << c.Args[0];
    EXPECT_EQ(command.Options.StopOnError, c.Options.StopOnError) << c.Args[0];
    EXPECT_EQ(command.Options.Resume, c.Options.Resume) << c.Args[0];
    EXPECT_EQ(command.Options.NoWarc, c.Options.NoWarc) << c.Args[0];
    EXPECT_EQ(command.Options.Jobs, c.Options.Jobs) << c.Args[0];
  }
}

// The operand count decides: one word is a folder and leaves ID empty, two are an ID and a village
// number.
TEST(CliCommandTest, VerifyTakesAFolderInstead) {
  const TCliCommand command = ParseCliCommand({"verify", "ログ/HN/kvr/1"});
  EXPECT_EQ(command.Kind, TCliCommandKind::Verify);
  EXPECT_EQ(command.Folder, UTF8ToCP932("ログ/HN/kvr/1"));
  EXPECT_EQ(command.ID, "");
}

TEST(CliCommandTest, DiscoverAndMirrorNameServers) {
  const TCliCommand discover = ParseCliCommand({"discover", "ほの", "村.txt"});
  EXPECT_EQ(discover.Kind, TCliCommandKind::Discover);
  EXPECT_EQ(discover.ID, UTF8ToCP932("ほの"));
  EXPECT_EQ(discover.ListFile, UTF8ToCP932("村.txt"));
  // The list file is optional, and leaving it out is no usage error but an empty ListFile.
  EXPECT_EQ(ParseCliCommand({"discover", "HN"}).ListFile, "");
  const TCliCommand mirror = ParseCliCommand({"mirror", "HN", "--stop-on-error", "KT", "HN"});
  EXPECT_EQ(mirror.Kind, TCliCommandKind::Mirror);
  // The IDs keep their order and their repeats, and the option between them does not end the list.
  EXPECT_EQ(mirror.IDs, (std::vector<std::string>{"HN", "KT", "HN"}));
  EXPECT_TRUE(mirror.Options.StopOnError);
}

// The rows also fix which complaint comes first. "--jobs 2" after get takes its value, so the
// option is blamed and not the operand count; "-1" is judged as a number, not as an unknown
// option; and --version counts the words of a get before it as surplus.
TEST(CliCommandTest, UsageErrorsSayWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no command given"},
      {{"fetch"}, "unknown command: fetch"},
      {{"GET", "HN", "1"}, "unknown command: GET"},
      {{"get", "HN"}, "wrong number of arguments for get"},
      {{"get", "HN", "1", "2"}, "wrong number of arguments for get"},
      {{"batch"}, "wrong number of arguments for batch"},
      {{"servers", "x"}, "wrong number of arguments for servers"},
      {{"--version", "extra"}, "wrong number of arguments for --version"},
      {{"get", "HN", "1", "--version"}, "wrong number of arguments for --version"},
      {{"verify"}, "wrong number of arguments for verify"},
      {{"batch", "--resume"}, "wrong number of arguments for batch"},
      {{"get", "HN", "1", "--resume"}, "--resume is an option of batch"},
      {{"index", "--resume"}, "--resume is an option of batch"},
      {{"list", "x"}, "wrong number of arguments for list"},
      {{"discover"}, "wrong number of arguments for discover"},
      {{"discover", "HN", "a", "b"}, "wrong number of arguments for discover"},
      {{"mirror"}, "wrong number of arguments for mirror"},
      {{"discover", "HN", "--resume"}, "--resume is an option of batch"},
      {{"verify", "HN", "1", "2"}, "wrong number of arguments for verify"},
      {{"verify", "HN", "x"}, "not a village number (a whole number from 1 up): x"},
      {{"get", "HN", "abc"}, "not a village number (a whole number from 1 up): abc"},
      {{"get", "HN", "0"}, "not a village number (a whole number from 1 up): 0"},
      {{"get", "HN", "-1"}, "not a village number (a whole number from 1 up): -1"},
      {{"get", "HN", "1 "}, "not a village number (a whole number from 1 up): 1 "},
      {{"get", "HN", "1", "--all"}, "unknown option: --all"},
      {{"-q", "-v", "servers"}, "--quiet and --verbose exclude each other"},
      {{"batch", "b.txt", "--jobs"}, "--jobs needs a number"},
      {{"batch", "b.txt", "--jobs", "x"},
       "not a number of villages at once (a whole number from 0 up): x"},
      {{"batch", "b.txt", "--jobs=-1"},
       "not a number of villages at once (a whole number from 0 up): -1"},
      {{"get", "HN", "1", "--jobs", "2"}, "--jobs is an option of batch and mirror"},
  };
  for (const auto& [args, message] : cases) {
    try {
      ParseCliCommand(args);
      // Reached only when the parser accepted the words. ADD_FAILURE does not leave the test, so
      // the remaining rows still run.
      ADD_FAILURE() << message;
    } catch (const ECliUsage& e) {
      EXPECT_EQ(CP932ToUTF8(e.Message), message);
    }
  }
}

TEST(CliCommandTest, UsageErrorIsTheMessageAndAHint) {
  EXPECT_EQ(CliUsageErrorText("no command given"),
            "naveko-cli: no command given\nTry 'naveko-cli --help' for more information.");
}

// The commands and the options that --help names: the first word of each command line and
// every option of the option lines.
std::set<std::string> HelpNames() {
  std::set<std::string> names;
  std::istringstream lines(CliUsageText());
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    // A line that starts in the first column becomes the section; blank and indented lines leave
    // it as it was.
    if (!line.empty() && line[0] != ' ') section = line;
    std::istringstream words(line);
    std::string word;
    // Exactly two blanks mark a command line, so deeper indented lines are left out. For a line of
    // just two blanks line[2] is the string's closing NUL, which may be read, and then no word
    // follows.
    if (section == "Commands:" && line.starts_with("  ") && line[2] != ' ' && words >> word)
      names.insert(word);
    // A line such as "  -q, --quiet  text" gives "-q", cut at its comma, and "--quiet"; the first
    // word without a dash ends the names.
    if (section == "Options:" && line.starts_with("  -"))
      while (words >> word && word.starts_with("-")) names.insert(word.substr(0, word.find(',')));
  }
  return names;
}

// The name stands in the text as a word of its own: "server" is not found in "servers", nor
// "-v" in "--verbose".
bool Names(const std::string& text, const std::string& name) {
  const auto inWord = [](char c) {
    // The cast is needed because the documents hold UTF-8: a byte above 127 may be a negative
    // char, for which islower is undefined.
    return std::islower(static_cast<unsigned char>(c)) || c == '-';
  };
  // A hit inside a longer word does not end the search; it goes on one character further.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    // In "\-\-verbose" the written form "\-v" is found but refused, as a "-" stands before it. The
    // test for position 0 must come first, or at - 1 would wrap round.
    if ((at == 0 || (!inWord(text[at - 1]) && text[at - 1] != '\\')) &&
        (end == text.size() || !inWord(text[end])))
      return true;
  }
  return false;
}

// --help says the commands and options first; the README's naveko-cli section, the manual
// page, the guide's naveko-cli section and the bash completion must name each of them too.
TEST(CliCommandTest, EveryCommandAndOptionOfTheHelpIsInTheDocuments) {
  const std::set<std::string> names = HelpNames();
  // Guards the loops below: if HelpNames found nothing, they would check nothing and pass.
  ASSERT_TRUE(names.contains("list") && names.contains("--resume") && names.contains("-q"));
  for (const std::string& name : names) {
    if (name.starts_with("-")) continue;
    try {
      ParseCliCommand({name});
    } catch (const ECliUsage& e) {
      // A bare name may well be refused for its missing operands, as "get" is; only being unknown
      // to the parser counts as a failure.
      EXPECT_NE(CP932ToUTF8(e.Message), "unknown command: " + name);
    }
  }
  const std::string readme = ReadFile(TestData("../README.md"));
  const std::string guide = ReadFile(TestData("../doc/naveko-guide.html"));
  // Two texts start at their naveko-cli heading. If a heading is not found, substr gets npos and
  // throws std::out_of_range, so a renamed heading fails the test.
  const struct {
    const char* Name;
    std::string Text;
    bool Roff;         // every "-" written "\-"
    bool LongOptions;  // the short ones left out, as a completion leaves them
  } documents[] = {
      {"README.md", readme.substr(readme.find("\n## naveko-cli")), false, false},
      {"naveko-cli.1.in", ReadFile(TestData("../packaging/naveko-cli.1.in")), true, false},
      {"naveko-guide.html", guide.substr(guide.find("<h2 id=\"cli\">")), false, false},
      {"naveko-cli.bash", ReadFile(TestData("../packaging/naveko-cli.bash")), false, true},
  };
  for (const auto& document : documents) {
    for (const std::string& name : names) {
      // Two characters with a leading dash make a short option: "-q" is skipped, "--resume" is
      // not.
      if (document.LongOptions && name.size() == 2 && name[0] == '-') continue;
      std::string written;
      // For the manual page "--resume" becomes "\-\-resume"; elsewhere the name stays as it is.
      for (char c : name) written += document.Roff && c == '-' ? "\\-" : std::string(1, c);
      EXPECT_TRUE(Names(document.Text, written)) << document.Name << " does not name " << name;
    }
  }
}

}  // namespace
