#include "cli/CliCommand.h"

#include <algorithm>

#include "config/NVKTextCodec.h"

namespace {

struct TCommandShape {
  const char* Name;
  TCliCommandKind Kind;
  size_t MinOperands;
  size_t MaxOperands;
};

constexpr TCommandShape CommandShapes[] = {
    {"get", TCliCommandKind::Get, 2, 2},           {"batch", TCliCommandKind::Batch, 1, 1},
    {"servers", TCliCommandKind::Servers, 0, 0},   {"verify", TCliCommandKind::Verify, 1, 2},
    {"list", TCliCommandKind::List, 0, 0},         {"index", TCliCommandKind::Index, 0, 0},
    {"--help", TCliCommandKind::Help, 0, 0},       {"-h", TCliCommandKind::Help, 0, 0},
    {"--version", TCliCommandKind::Version, 0, 0},
};

const std::string ResumeOption = "--resume";

}  // namespace

TCliCommand ParseCliCommand(const std::vector<std::string>& given) {
  if (given.empty()) throw ECliUsage("no command given");
  // batch takes --resume before or after its file.
  std::vector<std::string> args = given;
  bool resume = false;
  if (args[0] == "batch") {
    const auto option = std::find(args.begin() + 1, args.end(), ResumeOption);
    resume = option != args.end();
    if (resume) args.erase(option);
  }
  for (const TCommandShape& shape : CommandShapes) {
    if (args[0] != shape.Name) continue;
    const size_t operands = args.size() - 1;
    if (operands < shape.MinOperands || operands > shape.MaxOperands)
      throw ECliUsage(UTF8ToCP932("wrong number of arguments for " + args[0]));
    TCliCommand command;
    command.Kind = shape.Kind;
    if (shape.Kind == TCliCommandKind::Verify && operands == 1) {
      command.Folder = UTF8ToCP932(args[1]);
    } else if (shape.Kind == TCliCommandKind::Get || shape.Kind == TCliCommandKind::Verify) {
      command.ID = UTF8ToCP932(args[1]);
      command.Vid = UTF8ToCP932(args[2]);
    } else if (shape.Kind == TCliCommandKind::Batch) {
      command.BatchFile = UTF8ToCP932(args[1]);
      command.Resume = resume;
    }
    return command;
  }
  throw ECliUsage(UTF8ToCP932("unknown command: " + args[0]));
}

std::string CliUsageText() {
  return "Usage: naveko-cli COMMAND\n"
         "\n"
         "Commands:\n"
         "  get ID VID    archive village VID of the server whose ID is ID\n"
         "  batch FILE [--resume]\n"
         "                run the lines of a batch file (\"!GET ID,VID\", \"ID,VID\", \"!EXIT\");\n"
         "                --resume passes over every village saved whole already\n"
         "  servers       list the configured servers: ID, name and URL, tab-separated\n"
         "  list          list the saved villages: server ID, village, title, days, bytes,\n"
         "                saved at and whether complete, tab-separated\n"
         "  index         write the library's index page, index.html in the log folder\n"
         "  verify ID VID check the saved village VID of server ID offline: every relative\n"
         "                reference of its pages and style sheets must lead to a saved file,\n"
         "                and every file of its naveko-village.json be there as it was saved\n"
         "  verify FOLDER the same for the village saved in FOLDER\n"
         "  --help        show this text\n"
         "  --version     show the program's title and version\n"
         "\n"
         "The settings are read from naveko.ini beside the program, or, for an installed\n"
         "program, from $XDG_CONFIG_HOME/naveko/ (villages under $XDG_DATA_HOME/naveko/log/);\n"
         "the first start writes it with the defaults. With SkipSavedVillages=1 there, get\n"
         "and batch pass over saved villages as --resume does. Ctrl-C stops the running job.\n"
         "\n"
         "Exit status: 0 every job ended normally, 1 a job was stopped or failed,\n"
         "2 usage error or unknown server ID, 3 another copy is running,\n"
         "130/143 stopped by SIGINT/SIGTERM. verify: 0 nothing dead and every file as\n"
         "saved, 1 a reference leads to no saved file, a file differs or the manifest is\n"
         "missing, 2 usage error or no saved village.\n";
}
