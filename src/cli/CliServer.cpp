/*
 * Adds, changes, removes or shows one server record of the settings file. The words are parsed
 * first into a verb, an ID and key-value pairs, so a malformed command is refused before the lock
 * is asked for or the settings are loaded. The change is then made on the loaded list in memory,
 * and the file is written only when Apply returns true. Refusals on the way are thrown as
 * exceptions, which RunServerCommand turns into a text on err and an exit status.
 */
#include "cli/CliServer.h"

#include <algorithm>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliLock.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKServerCheck.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKTextCodec.h"
#include "engine/QueryFormat.h"

namespace {

// The options of add, each setting one key of the section.
struct TKeyOption {
  const char* Option;
  const char* Key;
};

constexpr TKeyOption AddOptions[] = {
    {"--name", "ServerName"},
    {"--url", "URL"},
    {"--filter-layout", "FilterLayout"},
    {"--query-vid", "QueryVid"},
    {"--query-turn", "QueryTurn"},
    {"--query-page-no", "QueryPageNo"},
    {"--query-row", "QueryRow"},
    {"--query-village-list", "QueryVillageList"},
};

// A command line that is not a server command; the message is UTF-8.
ECliUsage Usage(const std::string& utf8) { return ECliUsage(UTF8ToCP932(utf8)); }

// Apply relies on what the parser leaves in Keys: exactly one pair for set, none for remove and
// show.
struct TServerCommand {
  std::string Verb;
  std::string ID;  // CP932
  // add: the keys given; set: the one key and its value. Values CP932.
  std::vector<std::pair<std::string, std::string>> Keys;
};

TServerCommand ParseServerCommand(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage("server: no subcommand given (add, set, remove, show)");
  TServerCommand command{args[0], "", {}};
  const size_t operands = args.size() - 1;
  const auto need = [&](bool ok) {
    if (!ok) throw Usage("wrong number of arguments for server " + command.Verb);
  };
  if (command.Verb == "add") {
    // The words after the verb are the ID and then pairs, so their number is odd: ID --name N
    // --url U makes 5. With an even number, args[i + 1] below would run past the end.
    need(operands >= 1 && operands % 2 == 1);
    for (size_t i = 2; i < args.size(); i += 2) {
      const auto option = std::find_if(std::begin(AddOptions), std::end(AddOptions),
                                       [&](const TKeyOption& o) { return args[i] == o.Option; });
      if (option == std::end(AddOptions)) throw Usage("unknown option of server add: " + args[i]);
      // Pairs keep the order typed and Apply sets them in that order, so of a repeated option the
      // last one is set last.
      command.Keys.emplace_back(option->Key, ServerTextFromUTF8(option->Key, args[i + 1]));
    }
  } else if (command.Verb == "set") {
    need(operands == 3);
    command.Keys.emplace_back(UTF8ToCP932(args[2]), ServerTextFromUTF8(args[2], args[3]));
  } else if (command.Verb == "remove" || command.Verb == "show") {
    need(operands == 1);
  } else {
    throw Usage("unknown subcommand of server: " + command.Verb);
  }
  // Each verb that gets here has been held to at least one operand, so args[1] exists.
  command.ID = ServerTextFromUTF8("ID", args[1]);
  return command;
}

std::vector<TKVRServer>::iterator ServerToEdit(std::vector<TKVRServer>& servers,
                                               const std::string& id) {
  const auto found = std::find_if(servers.begin(), servers.end(),
                                  [&](const TKVRServer& server) { return server.ID == id; });
  if (found == servers.end()) throw Exception(FormatS(SServerNotFound, id));
  return found;
}

void Check(const TKVRServer& server, const std::vector<TKVRServer>& servers,
           std::optional<size_t> replacing) {
  const std::string error = ServerRecordError(server, servers, replacing, QueryFormatError);
  if (!error.empty()) throw Exception(error);
}

void ShowServer(const TKVRServer& server, std::ostream& out) {
  out << "ID=" << CP932ToUTF8(server.ID) << "\n";
  for (const std::string& key : ServerKeyNames())
    out << key << "=" << CP932ToUTF8(ServerKeyValue(server, key)) << "\n";
}

// The command carried out on the settings' servers; false when nothing is to be saved.
bool Apply(const TServerCommand& command, std::vector<TKVRServer>& servers, std::ostream& out) {
  if (command.Verb == "add") {
    TKVRServer server = NewServerRecord(command.ID);
    for (const auto& [key, value] : command.Keys) SetServerKey(server, key, value);
    Check(server, servers, std::nullopt);
    servers.push_back(std::move(server));
    return true;
  }
  const auto found = ServerToEdit(servers, command.ID);
  if (command.Verb == "show") {
    ShowServer(*found, out);
    return false;
  }
  if (command.Verb == "remove") {
    // The lookup above comes first, so an unknown ID is reported as not found even when a single
    // server is left.
    if (servers.size() == 1) throw Exception(SServerLastOne);
    servers.erase(found);
    return true;
  }
  // The change is made on a copy, so a refused key or record leaves the list as it was.
  TKVRServer server = *found;
  SetServerKey(server, command.Keys[0].first, command.Keys[0].second);
  // The record's own index goes along, 2 for the third one; add passes none, as its record is not
  // in the list yet.
  Check(server, servers, static_cast<size_t>(found - servers.begin()));
  *found = std::move(server);
  return true;
}

}  // namespace

int RunServerCommand(const std::vector<std::string>& args, const TProgramFolders& folders,
                     std::ostream& out, std::ostream& err) {
  const auto fail = [&](const std::string& message, int status) {
    err << CP932ToUTF8(CliUsageErrorText(message)) << "\n";
    return status;
  };
  TServerCommand command;
  try {
    command = ParseServerCommand(args);
  } catch (const Exception& e) {
    return fail(e.Message, CliExitUsage);
  }
  // Declared outside the if so that it lives until the function returns, past the save.
  std::optional<TNVKSingleInstance> guard;
  if (command.Verb != "show") {
    if (const std::optional<int> status = TakeProgramLock(guard, err)) return *status;
  }
  // Loaded only after the lock step, so that the save below does not write back values read before
  // another copy's last save.
  TNVKIniFile settings(folders.Settings + IniFileName);
  settings.Load(folders.Data);
  // The hint goes to err, so that out carries only the lines of show.
  if (const std::string hint = UTF8SettingsHint(settings.FileName); !hint.empty())
    err << CP932ToUTF8(hint) << "\n";
  try {
    if (!Apply(command, settings.Servers, out)) return CliExitOK;
  } catch (const Exception& e) {
    // A refused record, an unknown key or a FilterLayout that is no integer.
    return fail(e.Message, CliExitUsage);
  }
  if (!settings.Save()) {
    err << CP932ToUTF8(FormatS(SFWriteError, settings.FileName, "")) << "\n";
    return CliExitJobFailed;
  }
  return CliExitOK;
}
