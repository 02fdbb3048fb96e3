/*
 * Turns a village journal into one line of JSON and back, and keeps that text in the village's
 * folder. JournalToJSON and JournalFromJSON mirror each other through paired helpers (Text and
 * TextOf, StepJSON and StepOf), so a key changed on one side must change on the other. The reading
 * helpers report bad input by throwing, and JournalFromJSON turns that into an empty result, so a
 * damaged journal counts as none. JournalFilesPresent then compares a parsed journal with the
 * disk.
 */
#include "archive/VillageJournal.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

using TJson = nlohmann::json;

// Indexed by the value of TJournalKind, and StepOf casts a found position back to the enum, so the
// order here must stay that of the enumerators.
constexpr const char* KindNames[] = {"page", "asset", "sheet", "missing"};

// Converts to UTF-8 and back to see whether the text survives. If it doesn't, each byte becomes
// two lowercase digits: 0xE9 gives digits[14] and digits[9], "e9".
TJson Text(const std::string& text) {
  const std::string utf8 = CP932ToUTF8(text);
  if (UTF8ToCP932Exact(utf8) == text) return utf8;
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return TJson{{"hex", hex}};
}

// Takes either form that Text writes. A value that is neither a string nor an object with "hex"
// makes at() throw, which JournalFromJSON catches.
std::string TextOf(const TJson& value) {
  if (value.is_string()) return UTF8ToCP932(value.get<std::string>());
  const std::string hex = value.at("hex").get<std::string>();
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

TJson FileJSON(const TJournalFile& file) {
  return {{"url", Text(file.URL)}, {"path", Text(file.Path)}, {"size", file.Size}};
}

// A path the journal names stays inside the server's folder.
std::string PathOf(const TJson& json) {
  // The added slashes let one search find ".." at the start, in the middle or at the end: ".."
  // becomes "/../", while "a..b" passes.
  const std::string path = TextOf(json);
  if (path.empty() || path[0] == '/' || ("/" + path + "/").find("/../") != std::string::npos)
    throw std::invalid_argument("path " + path);
  return path;
}

TJournalFile FileOf(const TJson& json) {
  return {TextOf(json.at("url")), PathOf(json.at("path")), json.at("size").get<long long>()};
}

// Optional parts are left out when empty, and StepOf reads a missing key as empty, so a step comes
// back equal to the one written.
TJson StepJSON(const TJournalStep& step) {
  TJson json = {{"kind", KindNames[static_cast<int>(step.Kind)]}, {"url", Text(step.File.URL)}};
  if (step.Kind != TJournalKind::Missing) {
    json["path"] = Text(step.File.Path);
    json["size"] = step.File.Size;
  }
  if (!step.Found.empty()) {
    json["found"] = TJson::array();
    for (const TJournalFile& file : step.Found) json["found"].push_back(FileJSON(file));
  }
  if (!step.Queued.empty()) {
    json["queued"] = TJson::array();
    for (const TJournalQueued& entry : step.Queued)
      json["queued"].push_back({entry.Kind, Text(entry.URL)});
  }
  // Tests whether a value is present, not whether it is nonzero: a last page of 0 is still
  // written.
  if (step.LastPage) json["last_page"] = *step.LastPage;
  if (!step.References.empty()) {
    json["references"] = TJson::array();
    for (const TJournalReference& ref : step.References)
      json["references"].push_back({Text(ref.Tag), Text(ref.Saved), Text(ref.Fetched)});
  }
  return json;
}

TJournalStep StepOf(const TJson& json) {
  TJournalStep step;
  const std::string kind = json.at("kind").get<std::string>();
  const auto named = std::find(std::begin(KindNames), std::end(KindNames), kind);
  if (named == std::end(KindNames)) throw std::invalid_argument("kind " + kind);
  // The position in KindNames is the enum value: "sheet" stands at 2, which is StyleSheet.
  step.Kind = static_cast<TJournalKind>(named - std::begin(KindNames));
  step.File.URL = TextOf(json.at("url"));
  if (step.Kind != TJournalKind::Missing) {
    step.File.Path = PathOf(json.at("path"));
    step.File.Size = json.at("size").get<long long>();
  }
  for (const TJson& file : json.value("found", TJson::array())) step.Found.push_back(FileOf(file));
  for (const TJson& entry : json.value("queued", TJson::array()))
    step.Queued.push_back({entry.at(0).get<int>(), TextOf(entry.at(1))});
  if (json.contains("last_page")) step.LastPage = json.at("last_page").get<int>();
  for (const TJson& ref : json.value("references", TJson::array()))
    step.References.push_back({TextOf(ref.at(0)), TextOf(ref.at(1)), TextOf(ref.at(2))});
  return step;
}

std::filesystem::path DiskPath(const std::string& path) { return CP932ToUTF8(path); }

}  // namespace

std::string JournalToJSON(const TVillageJournal& journal) {
  TJson steps = TJson::array();
  for (const TJournalStep& step : journal.Steps) steps.push_back(StepJSON(step));
  const TJson json = {{"format", journal.Format},
                      {"server_id", Text(journal.ServerID)},
                      {"village_url", Text(journal.VillageURL)},
                      {"last_day", journal.LastDay},
                      {"steps", steps}};
  return json.dump() + "\n";
}

std::optional<TVillageJournal> JournalFromJSON(const std::string& json) {
  try {
    const TJson root = TJson::parse(json);
    TVillageJournal journal;
    // Checked before the other fields are read, since another format may give the same keys
    // another meaning.
    journal.Format = root.at("format").get<int>();
    if (journal.Format != VillageJournalFormat) return std::nullopt;
    journal.ServerID = TextOf(root.at("server_id"));
    journal.VillageURL = TextOf(root.at("village_url"));
    journal.LastDay = root.at("last_day").get<int>();
    for (const TJson& step : root.at("steps")) journal.Steps.push_back(StepOf(step));
    return journal;
  } catch (const std::exception&) {
    return std::nullopt;  // what it says cannot be trusted
  }
}

std::string JournalSheetFolder(const std::string& villageFolder) {
  return villageFolder + "naveko-journal.sheets/";
}

void WriteVillageJournal(const std::string& villageFolder, const TVillageJournal& journal) {
  TAtomicFile file(villageFolder + VillageJournalName);
  file.Write(JournalToJSON(journal));
  file.Commit();
}

std::optional<TVillageJournal> ReadVillageJournal(const std::string& villageFolder) {
  const std::optional<std::string> bytes = ReadFileBytes(villageFolder + VillageJournalName);
  if (!bytes) return std::nullopt;
  return JournalFromJSON(*bytes);
}

void RemoveVillageJournal(const std::string& villageFolder) {
  const std::string journal = villageFolder + VillageJournalName;
  // The journal goes before its sheets: a stop in between leaves sheets without a journal, not a
  // journal that names deleted sheets.
  DeleteFile(journal);
  DeleteFile(journal + AtomicTempSuffix);
  // With an error_code, remove_all doesn't throw when the folder is missing or can't be deleted.
  std::error_code error;
  std::filesystem::remove_all(DiskPath(JournalSheetFolder(villageFolder)), error);
}

bool JournalFilesPresent(const std::string& serverFolder, const TVillageJournal& journal) {
  // FileSize gives nothing for a missing file, and nothing equals no number, so a recorded size of
  // 0 still needs an existing empty file. Contents are not compared.
  const auto present = [&](const TJournalFile& file) {
    return FileSize(serverFolder + file.Path) == file.Size;
  };
  for (const TJournalStep& step : journal.Steps) {
    if (step.Kind != TJournalKind::Missing && !present(step.File)) return false;
    for (const TJournalFile& file : step.Found)
      if (!present(file)) return false;
  }
  return true;
}
