#include "cli/CliCommand.h"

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
    {"--help", TCliCommandKind::Help, 0, 0},       {"-h", TCliCommandKind::Help, 0, 0},
    {"--version", TCliCommandKind::Version, 0, 0},
};

}  // namespace

TCliCommand ParseCliCommand(const std::vector<std::string>& args) {
  if (args.empty()) throw ECliUsage("no command given");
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
         "  batch FILE    run the lines of a batch file (\"!GET ID,VID\", \"ID,VID\", \"!EXIT\")\n"
         "  servers       list the configured servers: ID, name and URL, tab-separated\n"
         "  verify ID VID check the saved village VID of server ID offline: every relative\n"
         "                reference of its pages and style sheets must lead to a saved file\n"
         "  verify FOLDER the same for the village saved in FOLDER\n"
         "  --help        show this text\n"
         "  --version     show the program's title and version\n"
         "\n"
         "The settings are read from naveko.ini beside the program, or, for an installed\n"
         "program, from $XDG_CONFIG_HOME/naveko/ (villages under $XDG_DATA_HOME/naveko/log/);\n"
         "the first start writes it with the defaults. Ctrl-C stops the running job.\n"
         "\n"
         "Exit status: 0 every job ended normally, 1 a job was stopped or failed,\n"
         "2 usage error or unknown server ID, 3 another copy is running,\n"
         "130/143 stopped by SIGINT/SIGTERM. verify: 0 nothing dead, 1 a reference leads\n"
         "to no saved file, 2 usage error or no saved village.\n";
}
