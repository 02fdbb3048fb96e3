#include "cli/CliCommand.h"

#include "config/NVKTextCodec.h"

namespace {

struct TCommandShape {
  const char* Name;
  TCliCommandKind Kind;
  size_t Operands;
};

constexpr TCommandShape CommandShapes[] = {
    {"get", TCliCommandKind::Get, 2},         {"batch", TCliCommandKind::Batch, 1},
    {"servers", TCliCommandKind::Servers, 0}, {"--help", TCliCommandKind::Help, 0},
    {"-h", TCliCommandKind::Help, 0},         {"--version", TCliCommandKind::Version, 0},
};

}  // namespace

TCliCommand ParseCliCommand(const std::vector<std::string>& args) {
  if (args.empty()) throw ECliUsage("no command given");
  for (const TCommandShape& shape : CommandShapes) {
    if (args[0] != shape.Name) continue;
    if (args.size() - 1 != shape.Operands)
      throw ECliUsage(UTF8ToCP932("wrong number of arguments for " + args[0]));
    TCliCommand command;
    command.Kind = shape.Kind;
    if (shape.Kind == TCliCommandKind::Get) {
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
         "  --help        show this text\n"
         "  --version     show the program's title and version\n"
         "\n"
         "The settings are read from naveko.ini beside the program, or, for an installed\n"
         "program, from $XDG_CONFIG_HOME/naveko/ (villages under $XDG_DATA_HOME/naveko/log/);\n"
         "the first start writes it with the defaults. Ctrl-C stops the running job.\n"
         "\n"
         "Exit status: 0 every job ended normally, 1 a job was stopped or failed,\n"
         "2 usage error or unknown server ID, 3 another copy is running,\n"
         "130/143 stopped by SIGINT/SIGTERM.\n";
}
