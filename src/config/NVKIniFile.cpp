/*
 * Turns the settings file into the fields of TNVKIniFile and back. Load reads each value with a
 * default and builds the server list from the sections that carry the server prefix, remembering
 * which IDs the file held. RenameServer only queues a change; Save then writes the global keys,
 * renames sections, writes the servers, and last erases and arranges sections. Each single write
 * replaces the file on disk, so a Save that fails midway leaves the earlier keys written, and the
 * remembered IDs and queued renames serve the next attempt.
 */
#include "config/NVKIniFile.h"

#include <algorithm>

#include "config/NVKConst.h"
#include "config/NVKIniProfile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSecret.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

// The spelling is part of the file format: with another one, Load would miss the keys of existing
// files and fall back to the defaults.
const std::string SectionGlobal = "Grobal";
const std::string ServerPrefix = "Server_";

// The same path with the file name's extension replaced by ".bak".
std::string BackupName(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t dot = fileName.rfind('.');
  // A dot counts only after the last slash: "conf.d/naveko" has no extension and becomes
  // "conf.d/naveko.bak", while "conf.d/naveko.ini" becomes the same name by losing ".ini".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? fileName.substr(0, dot) : fileName) + ".bak";
}

TKVRServer ReadServer(const TNVKIniProfile& ini, const std::string& section) {
  TKVRServer server;
  // The ID is stored nowhere but in the section name: "Server_HN" gives "HN". The caller must have
  // checked the prefix.
  server.ID = section.substr(ServerPrefix.size());
  server.ServerName = ini.ReadString(section, "ServerName", "");
  server.URL = ini.ReadString(section, "URL", "");
  server.FilterLayout = ini.ReadInteger(section, "FilterLayout", 0);
  // The default stands in for a missing key only; a key that is there with an empty value stays
  // empty.
  server.QueryVid = ini.ReadString(section, "QueryVid", DefaultQueryVid);
  server.QueryTurn = ini.ReadString(section, "QueryTurn", DefaultQueryTurn);
  server.QueryPageNo = ini.ReadString(section, "QueryPageNo", DefaultQueryPageNo);
  server.QueryRow = ini.ReadString(section, "QueryRow", DefaultQueryRow);
  server.QueryVillageList = ini.ReadString(section, "QueryVillageList", DefaultQueryVillageList);
  return server;
}

bool WriteServer(TNVKIniProfile& ini, const TKVRServer& server) {
  const std::string section = ServerPrefix + server.ID;
  // The chain stops at the first failing write. The last term has the form "not needed, or
  // written", so a QueryVillageList that need not be written counts as success.
  return TNVKIniFile::WriteQuoted(ini, section, "ServerName", server.ServerName) &&
         TNVKIniFile::WriteQuoted(ini, section, "URL", server.URL) &&
         ini.WriteInteger(section, "FilterLayout", server.FilterLayout) &&
         TNVKIniFile::WriteQuoted(ini, section, "QueryVid", server.QueryVid) &&
         TNVKIniFile::WriteQuoted(ini, section, "QueryTurn", server.QueryTurn) &&
         TNVKIniFile::WriteQuoted(ini, section, "QueryPageNo", server.QueryPageNo) &&
         TNVKIniFile::WriteQuoted(ini, section, "QueryRow", server.QueryRow) &&
         (!(server.QueryVillageList != DefaultQueryVillageList ||
            ini.HasKey(section, "QueryVillageList")) ||
          TNVKIniFile::WriteQuoted(ini, section, "QueryVillageList", server.QueryVillageList));
}

std::vector<std::string> ServerIDs(const std::vector<TKVRServer>& servers) {
  std::vector<std::string> ids;
  for (const TKVRServer& server : servers) ids.push_back(server.ID);
  return ids;
}

// A renamed server's section, renamed where it stands; saved is the list of the servers
// whose sections the file holds, by their IDs.
bool RenameServerSection(TNVKIniProfile& ini, const std::string& from, const std::string& to,
                         std::vector<std::string>& saved) {
  const auto at = std::find(saved.begin(), saved.end(), from);
  // Both cases leave the work to later steps of Save. A server that was never saved has no section
  // to rename, and WriteServer creates it. If the new name is taken, saved keeps the old ID, and
  // ArrangeServerSections drops the old section when no listed server matches it.
  if (at == saved.end() || ini.HasSection(ServerPrefix + to)) return true;
  if (!ini.RenameSection(ServerPrefix + from, ServerPrefix + to)) return false;
  *at = to;
  return true;
}

// The sections of servers taken out of the list go, and the others stand in its order.
// Section names compare without letter case.
bool ArrangeServerSections(TNVKIniProfile& ini, const std::vector<std::string>& saved,
                           const std::vector<std::string>& listed) {
  for (const std::string& id : saved) {
    // The profile finds "Server_hn" and "Server_HN" as the same section, so an exact comparison
    // here could erase the section of a server still listed.
    const bool kept = std::any_of(listed.begin(), listed.end(), [&](const std::string& other) {
      return UpperCase(other) == UpperCase(id);
    });
    if (!kept && !ini.EraseSection(ServerPrefix + id)) return false;
  }
  std::vector<std::string> sections;
  for (const std::string& id : listed) sections.push_back(ServerPrefix + id);
  return ini.ArrangeSections(sections);
}

// The password never reaches the file in the clear; an empty one has nothing
// to hide and needs no key, and leaves a value that could not be opened as it is.
bool WritePassword(TNVKIniProfile& ini, const std::string& password, const std::string& kept) {
  // kept is empty unless Load met a password it could not open, so this line either clears the key
  // or puts the sealed text back.
  if (password.empty()) return TNVKIniFile::WriteQuoted(ini, SectionGlobal, "ProxyPassword", kept);
  const std::optional<std::string> sealed = ProtectPassword(password);
  // Without a sealed form nothing is written and the result is false, which ends Save's chain of
  // writes.
  return sealed && TNVKIniFile::WriteQuoted(ini, SectionGlobal, "ProxyPassword", *sealed);
}

}  // namespace

// The pointer leads into the caller's vector and is valid only until that vector changes.
const TKVRServer* FindServer(const std::string& id, const std::vector<TKVRServer>& servers) {
  const auto server =
      std::find_if(servers.begin(), servers.end(), [&](const TKVRServer& s) { return s.ID == id; });
  return server == servers.end() ? nullptr : &*server;
}

TNVKIniFile::TNVKIniFile(const std::string& fileName) : FileName(fileName) {}

void TNVKIniFile::Load(const std::string& appDir) {
  const TNVKIniProfile ini(FileName);
  FVersion = ini.ReadInteger(SectionGlobal, "Version", 1);
  SetLogPath(ini.ReadString(SectionGlobal, "LogPath", appDir + "log"));
  SetDownloadInterval(ini.ReadInteger(SectionGlobal, "DownloadInterval", MinDownloadInterval));
  ProxyEnabled = ini.ReadBool(SectionGlobal, "ProxyEnabled", false);
  ProxyAddress = ini.ReadString(SectionGlobal, "ProxyAddress", "");
  ProxyPort = ini.ReadInteger(SectionGlobal, "ProxyPort", 0);
  ProxyUserName = ini.ReadString(SectionGlobal, "ProxyUserName", "");
  const std::string stored = ini.ReadString(SectionGlobal, "ProxyPassword", "");
  // After this at most one of ProxyPassword and FSealedPassword holds text: the opened password,
  // or the stored form that did not open.
  const std::optional<std::string> opened = UnprotectPassword(stored);
  ProxyPassword = opened.value_or("");
  FSealedPassword = opened ? "" : stored;
  CompleteArchive = ini.ReadBool(SectionGlobal, "CompleteArchive", true);
  SkipSavedVillages = ini.ReadBool(SectionGlobal, "SkipSavedVillages", false);
  Warc = ini.ReadBool(SectionGlobal, "WARC", true);

  Servers.clear();
  for (const std::string& section : ini.ReadSections()) {
    if (section.compare(0, ServerPrefix.size(), ServerPrefix) != 0) continue;
    TKVRServer server = ReadServer(ini, section);
    // A section without a name or a URL is no server. Its ID does not enter FSavedServerIDs
    // either, so Save does not take it for a removed server and erase it.
    if (!server.ServerName.empty() && !server.URL.empty()) Servers.push_back(std::move(server));
  }
  // Taken before the default server is added, because that one has no section in the file until
  // Save writes it.
  FSavedServerIDs = ServerIDs(Servers);
  if (Servers.empty()) {
    Servers.push_back({DefaultServerName, DefaultServerID, DefaultServerURL, 0, DefaultQueryVid,
                       DefaultQueryTurn, DefaultQueryPageNo, DefaultQueryRow,
                       DefaultQueryVillageList});
  }
}

bool TNVKIniFile::Save() {
  // An old format is set aside whole; when that is impossible the keys go
  // into the file as it is.
  if (FVersion <= 0) RenameNoReplace(FileName, BackupName(FileName));
  FVersion = 1;
  try {
    // If the old file was moved away above, this finds none and starts empty, so the new file
    // holds only what is written below.
    TNVKIniProfile ini(FileName);
    bool ok = ini.WriteInteger(SectionGlobal, "Version", 1) &&
              WriteQuoted(ini, SectionGlobal, "LogPath", FLogPath) &&
              ini.WriteInteger(SectionGlobal, "DownloadInterval", FDownloadInterval) &&
              ini.WriteBool(SectionGlobal, "ProxyEnabled", ProxyEnabled) &&
              WriteQuoted(ini, SectionGlobal, "ProxyAddress", ProxyAddress) &&
              ini.WriteInteger(SectionGlobal, "ProxyPort", ProxyPort) &&
              WriteQuoted(ini, SectionGlobal, "ProxyUserName", ProxyUserName) &&
              WritePassword(ini, ProxyPassword, FSealedPassword) &&
              (!(SkipSavedVillages || ini.HasKey(SectionGlobal, "SkipSavedVillages")) ||
               ini.WriteBool(SectionGlobal, "SkipSavedVillages", SkipSavedVillages)) &&
              (!(!Warc || ini.HasKey(SectionGlobal, "WARC")) ||
               ini.WriteBool(SectionGlobal, "WARC", Warc));
    // A password typed since replaces the one that could not be opened.
    if (ok && !ProxyPassword.empty()) FSealedPassword.clear();
    // Renaming must come before WriteServer. Otherwise WriteServer would create the new section
    // first, the rename would find the name taken, and the old section would be erased along with
    // its extra lines. Queued renames run in order, so A to B followed by B to C ends at C.
    for (const auto& [from, to] : FRenamedServers)
      ok = ok && RenameServerSection(ini, from, to, FSavedServerIDs);
    for (size_t i = 0; ok && i < Servers.size(); ++i) ok = WriteServer(ini, Servers[i]);
    // Comes last because a new server's section exists only once WriteServer has run.
    ok = ok && ArrangeServerSections(ini, FSavedServerIDs, ServerIDs(Servers));
    // After a failure both lists stay for the next Save. A rename already done is harmless then,
    // since its old ID is no longer in FSavedServerIDs.
    if (ok) {
      FSavedServerIDs = ServerIDs(Servers);
      FRenamedServers.clear();
    }
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

void TNVKIniFile::RenameServer(const std::string& from, const std::string& to) {
  FRenamedServers.emplace_back(from, to);
}

void TNVKIniFile::SetLogPath(const std::string& logPath) {
  FLogPath = WithTrailingDelimiter(logPath);
}

void TNVKIniFile::SetDownloadInterval(int seconds) {
  // A value of 3 becomes 10, and 60 stays 60; Load passes the file's value through here too.
  FDownloadInterval = std::max(MinDownloadInterval, seconds);
}

bool TNVKIniFile::WriteQuoted(TNVKIniProfile& ini, const std::string& section,
                              const std::string& key, const std::string& value) {
  // The outer quotes keep blanks at the ends, which reading would otherwise trim, and inner quotes
  // are doubled: a"b is stored as "a""b", which ReadString turns back into a"b.
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return ini.WriteString(section, key, quoted + "\"");
}

std::string UTF8SettingsHint(const std::string& fileName) {
  // A file that cannot be read is judged as an empty text instead of raising an error.
  if (!LooksLikeUTF8(ReadFileBytes(fileName).value_or(""))) return "";
  return FormatS(SSettingsLookLikeUTF8, fileName);
}
