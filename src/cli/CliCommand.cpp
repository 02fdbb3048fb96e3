/*
 * Turns the arguments into a TCliCommand, or throws ECliUsage with the reason. A first pass sorts
 * the arguments into options, which set flags at once, and words, which are the command and its
 * operands. What depends on the command word is checked after that pass, because an option may
 * stand before the command. The command is then looked up in a table that gives its kind and its
 * operand counts, and its operands are stored in the fields that belong to that kind. The rest of
 * the code holds the texts for usage errors and for --help.
 */
#include "cli/CliCommand.h"

#include <cctype>
#include <cstdint>

#include "cli/CliText.h"
#include "config/NVKTextCodec.h"

namespace {

// How a command is recognised and how many operands it takes; the counts leave out the command
// word itself.
struct TCommandShape {
  const char* Name;
  TCliCommandKind Kind;
  size_t MinOperands;
  size_t MaxOperands;
};

// SIZE_MAX stands for no upper limit. The minimum also guards the operand reads in
// ParseCliCommand: a command that reads words[1] without looking must have a minimum of 1 here,
// one that reads words[2] a minimum of 2.
constexpr TCommandShape Commands[] = {
    {"get", TCliCommandKind::Get, 2, 2},
    {"batch", TCliCommandKind::Batch, 1, 1},
    {"servers", TCliCommandKind::Servers, 0, 0},
    {"verify", TCliCommandKind::Verify, 1, 2},
    {"list", TCliCommandKind::List, 0, 0},
    {"index", TCliCommandKind::Index, 0, 0},
    {"server", TCliCommandKind::Server, 1, SIZE_MAX},
    {"discover", TCliCommandKind::Discover, 1, 2},
    {"mirror", TCliCommandKind::Mirror, 1, SIZE_MAX},
};

// An option that does no more than switch a flag on. Flag is a pointer to member, so one table
// serves whichever TCliOptions object TakeOption is given.
struct TOptionShape {
  const char* Name;
  bool TCliOptions::*Flag;
};

// A short form is a row of its own with the same flag. Options that take a value or end the
// parsing (--jobs, --help, --version, "--") are not here; ParseCliCommand handles them itself
// before it asks TakeOption.
constexpr TOptionShape Options[] = {
    {"--quiet", &TCliOptions::Quiet},
    {"-q", &TCliOptions::Quiet},
    {"--verbose", &TCliOptions::Verbose},
    {"-v", &TCliOptions::Verbose},
    {"--stop-on-error", &TCliOptions::StopOnError},
    {"--resume", &TCliOptions::Resume},
    {"--no-warc", &TCliOptions::NoWarc},
    {"--json", &TCliOptions::Json},
};

// Converts the whole message, so what goes in must still be UTF-8, as the arguments are. A message
// that holds text already in CP932 has to be thrown as ECliUsage directly.
ECliUsage Usage(const std::string& utf8) { return ECliUsage(UTF8ToCP932(utf8)); }

// Sets the option's flag; false when the argument is no option of ours.
bool TakeOption(const std::string& arg, TCliOptions& options) {
  for (const TOptionShape& option : Options) {
    if (arg != option.Name) continue;
    options.*option.Flag = true;
    return true;
  }
  return false;
}

// The number of --jobs: a whole number from 0 up.
int JobsNumber(const std::string& text) {
  int jobs = 0;
  // 0 is let through because it means one lane per host; a negative number gets the same message
  // as a text that is no number.
  if (!TryStrToInt(UTF8ToCP932(text), jobs) || jobs < 0)
    throw Usage(TrArgs("not a number of villages at once (a whole number from 0 up): {1}", {text}));
  return jobs;
}

}  // namespace

// For example, "-q get HN 12" sets Quiet and leaves the words get, HN and 12, which give Kind Get,
// ID "HN" and Vid 12. The first problem met ends the parsing with an exception, so a command that
// is returned has passed the checks for its kind.
TCliCommand ParseCliCommand(const std::vector<std::string>& args) {
  TCliCommand command;
  std::vector<std::string> words;
  bool optionsEnded = false, version = false, jobsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The server command has options of its own.
    if (!words.empty() && words[0] == "server") {
      // Everything after the word server goes through untouched, "--" and "--help" included.
      // Options of the program itself therefore have to stand before that word.
      words.push_back(arg);
      continue;
    }
    // A negative number is an operand, so that "get HN -1" is told what a village number is.
    const bool option =
        arg.size() >= 2 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
    // A lone "-" is a word too, as an option needs at least two characters. After "--" even
    // "--quiet" is a word.
    if (optionsEnded || !option) {
      words.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so nothing behind --help is looked at. A wrong option ahead of it has
      // already thrown.
      command.Kind = TCliCommandKind::Help;
      return command;
    } else if (arg == "--version") {
      // Noted and not returned at once, so that words behind it can still be refused below.
      version = true;
    } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
      if (arg == "--jobs" && i + 1 == args.size()) throw Usage(Tr("--jobs needs a number"));
      // With "--jobs 4" the next argument is consumed by ++i, whatever it looks like, so "--jobs
      // -1" reaches JobsNumber and is refused there. With "--jobs=4" the number starts after the 7
      // characters of "--jobs=".
      command.Options.Jobs = JobsNumber(arg == "--jobs" ? args[++i] : arg.substr(7));
      // Jobs is 1 by default, so its value cannot tell whether --jobs was given; without this flag
      // "list --jobs 1" would pass.
      jobsGiven = true;
    } else if (!TakeOption(arg, command.Options)) {
      throw Usage("unknown option: " + arg);
    }
  }
  // --version takes no operand, as servers takes none.
  if (version) {
    if (!words.empty()) throw Usage(TrArgs("wrong number of arguments for {1}", {"--version"}));
    command.Kind = TCliCommandKind::Version;
    return command;
  }
  // Checked after --version has returned, so --version does not complain about this pair.
  if (command.Options.Quiet && command.Options.Verbose)
    throw Usage("--quiet and --verbose exclude each other");
  if (words.empty()) throw Usage("no command given");
  // These checks read words[0] and so must come after the check for no words. They also come
  // before the table lookup: an unknown command with --resume is told about the option first.
  // mirror is let through as well as batch.
  if (command.Options.Resume && words[0] != "batch" && words[0] != "mirror")
    throw Usage("--resume is an option of batch");
  if (jobsGiven && words[0] != "batch" && words[0] != "mirror")
    throw Usage(Tr("--jobs is an option of batch and mirror"));
  if (command.Options.Json && words[0] != "list") throw Usage(Tr("--json is an option of list"));
  for (const TCommandShape& shape : Commands) {
    if (words[0] != shape.Name) continue;
    // words is not empty here, so the subtraction cannot wrap around.
    const size_t operands = words.size() - 1;
    if (operands < shape.MinOperands || operands > shape.MaxOperands)
      throw Usage("wrong number of arguments for " + words[0]);
    command.Kind = shape.Kind;
    // verify has two forms, told apart by the count alone: one operand is a folder, two are a
    // server ID and a village number, read by the same branch as those of get. Kinds without a
    // branch here, such as list, need nothing but their Kind.
    if (shape.Kind == TCliCommandKind::Verify && operands == 1) {
      command.Folder = UTF8ToCP932(words[1]);
    } else if (shape.Kind == TCliCommandKind::Get || shape.Kind == TCliCommandKind::Verify) {
      command.ID = UTF8ToCP932(words[1]);
      // Already in CP932 when it goes into the message, hence ECliUsage below and not Usage, which
      // would convert it a second time.
      const std::string vid = UTF8ToCP932(words[2]);
      if (!ParseVillageNumber(vid, command.Vid)) throw ECliUsage(BadVillageNumberMessage(vid));
    } else if (shape.Kind == TCliCommandKind::Batch) {
      command.BatchFile = UTF8ToCP932(words[1]);
    } else if (shape.Kind == TCliCommandKind::Server) {
      // Left in UTF-8, unlike the operands of the other commands, which are converted here.
      command.ServerArgs.assign(words.begin() + 1, words.end());
    } else if (shape.Kind == TCliCommandKind::Discover) {
      command.ID = UTF8ToCP932(words[1]);
      if (operands == 2) command.ListFile = UTF8ToCP932(words[2]);
    } else if (shape.Kind == TCliCommandKind::Mirror) {
      for (size_t i = 1; i < words.size(); ++i) command.IDs.push_back(UTF8ToCP932(words[i]));
    }
    return command;
  }
  throw Usage("unknown command: " + words[0]);
}

// vid may be overwritten even when the result is false: "0" is read as a number, stored, and then
// refused by the lower limit. Callers must go by the result and not by vid.
bool ParseVillageNumber(const std::string& text, int& vid) {
  return TryStrToInt(text, vid) && vid >= 1;
}

// Only the fixed words are converted; text is appended as it is and must be CP932 already, as both
// a batch line and the converted operand of get are.
std::string BadVillageNumberMessage(const std::string& text) {
  return UTF8ToCP932("not a village number (a whole number from 1 up): ") + text;
}

std::string CliUsageErrorText(const std::string& message) {
  return "naveko-cli: " + message + "\nTry 'naveko-cli --help' for more information.";
}

// One string literal joined from its lines, so each line needs its own line end. Nothing ties it
// to the Commands and Options tables or to TCliExitStatus: a change there has to be carried over
// by hand.
std::string CliUsageText() {
  return "Usage: naveko-cli [OPTION]... COMMAND\n"
         "\n"
         "Commands:\n"
         "  get ID VID    archive village VID of the server whose ID is ID\n"
         "  batch FILE    archive the villages of a batch file (read as CP932, a UTF-8\n"
         "                byte-order mark passed over), one \"ID,VID\" (or \"!GET ID,VID\")\n"
         "                line each; \"!EXIT\" ends the batch there\n"
         "  servers       list the configured servers: ID, name and URL, tab-separated\n"
         "  server add ID --name NAME --url URL [--filter-layout N] [--query-turn F]\n"
         "                [--query-page-no F] [--query-row F] [--query-vid F]\n"
         "                [--query-village-list Q]\n"
         "                add a server to naveko.ini\n"
         "  server set ID KEY VALUE\n"
         "                set a key of the server's section (KEY as naveko.ini names it:\n"
         "                ServerName, URL, FilterLayout, QueryTurn, QueryPageNo, ...)\n"
         "  server remove ID  remove the server from naveko.ini\n"
         "  server show ID    show the server's keys, one KEY=VALUE line each\n"
         "  list          list the saved villages below a header line: server ID, village,\n"
         "                title, days, bytes, saved at and whether complete, tab-separated\n"
         "                (the log folder is named on the error output)\n"
         "  list --json   the same as JSON Lines for scripts: one object per village with\n"
         "                those fields, \"saved_whole\" and \"manifest\", the fields of its\n"
         "                naveko-village.json (null when it has none)\n"
         "  index         write the library's index page, index.html in the log folder\n"
         "  discover ID [FILE]\n"
         "                read the server's list of finished villages and write a batch\n"
         "                line \"ID,VID\" for each to FILE (or the output)\n"
         "  mirror ID...  read each server's list and archive every village that is not\n"
         "                saved whole yet; run it again later for the new villages\n"
         "  verify ID VID check the saved village VID of server ID offline: every relative\n"
         "                reference of its pages and style sheets must lead to a saved file,\n"
         "                and every file that its manifest naveko-village.json lists must\n"
         "                be there with its size and SHA-256, so one changed byte fails the\n"
         "                check though no reference is dead; a line counts the files\n"
         "                compared and those that differ\n"
         "  verify FOLDER the same for the village saved in FOLDER\n"
         "  --help        show this text\n"
         "  --version     show the program's title and version\n"
         "\n"
         "Options:\n"
         "  -q, --quiet        print errors and the summary only\n"
         "  -v, --verbose      print the HTTP client's status texts as well\n"
         "  --stop-on-error    end a batch or mirror at its first village that is not saved\n"
         "  --resume           batch: pass over every village saved whole already (mirror\n"
         "                     always does)\n"
         "  --no-warc          write no WARC file this run\n"
         "  --json             list: JSON Lines instead of the table\n"
         "  --jobs N           batch, mirror: archive up to N villages at once, never two\n"
         "                     of one host (scheme, host name and port), each host's in\n"
         "                     their order; 0: one per host; 1 (the default): one after\n"
         "                     another. Other than 1, each log line begins with the\n"
         "                     village's server ID in brackets\n"
         "\n"
         "A batch goes on after a village that fails or is refused and after a line it\n"
         "cannot read (reported as FILE:LINE: ...); a summary ends every get, batch and\n"
         "mirror. It names each of them again, and the lines left unrun when\n"
         "--stop-on-error or an \"!EXIT\" before any village line ended a batch; a\n"
         "village stopped by Ctrl-C counts as stopped, not as failed.\n"
         "The settings are read from naveko.ini beside the program, or, for an installed\n"
         "program, from $XDG_CONFIG_HOME/naveko/ (villages under $XDG_DATA_HOME/naveko/log/);\n"
         "the first start writes it with the defaults. With SkipSavedVillages=1 there, get\n"
         "and batch pass over saved villages as --resume does. Ctrl-C stops the running job.\n"
         "\n"
         "The server command checks a record as the desktop program's server dialog does;\n"
         "add, set and remove wait for no other copy: they exit with 3 while one runs, as\n"
         "get, batch, discover and mirror do. servers, list, index, verify and server show\n"
         "run beside a job.\n"
         "\n"
         "Exit status: 0 every village saved (or skipped as saved), 1 a village failed or\n"
         "was refused or a batch line was passed over or a server's list could not be\n"
         "read, 2 usage error or unknown server ID, 3 another copy is running, 130/143\n"
         "stopped by SIGINT/SIGTERM. discover: 0 villages found, 1 none. verify: 0 nothing\n"
         "dead and every file as saved, 1 a reference leads to no saved file or a file\n"
         "differs from the manifest (or there is none), 2 usage error or no saved village.\n";
}
