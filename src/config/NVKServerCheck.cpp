/*
 * Edits a server record by key name and checks it before it is saved. One table ties each text key
 * to its field and default, and creating, listing, reading, setting and checking all go through
 * it, so a new text key needs only a new row. FilterLayout is an integer and is handled beside the
 * table in each of these functions. ServerRecordError returns the first failing check's message,
 * or an empty string.
 */
#include "config/NVKServerCheck.h"

#include <algorithm>

#include "config/NVKConst.h"
#include "config/NVKIniProfile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

// Field is a pointer to member, so one row serves any record. Default points at the string instead
// of copying it, so its value is read when used, not when the table is initialized.
struct TTextKey {
  const char* Name;
  std::string TKVRServer::*Field;
  const std::string* Default;
};

const std::string NoDefault;
const std::string FilterLayoutKey = "FilterLayout";

// The text keys in the file's order; FilterLayout, the one integer, stands after URL.
const TTextKey TextKeys[] = {
    {"ServerName", &TKVRServer::ServerName, &NoDefault},
    {"URL", &TKVRServer::URL, &NoDefault},
    {"QueryVid", &TKVRServer::QueryVid, &DefaultQueryVid},
    {"QueryTurn", &TKVRServer::QueryTurn, &DefaultQueryTurn},
    {"QueryPageNo", &TKVRServer::QueryPageNo, &DefaultQueryPageNo},
    {"QueryRow", &TKVRServer::QueryRow, &DefaultQueryRow},
    {"QueryVillageList", &TKVRServer::QueryVillageList, &DefaultQueryVillageList},
};

bool SameKey(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

const TTextKey* FindTextKey(const std::string& key) {
  for (const TTextKey& text : TextKeys)
    if (SameKey(key, text.Name)) return &text;
  return nullptr;
}

// FilterLayout is not in the table and would throw here, so callers test for it first.
const TTextKey& TextKey(const std::string& key) {
  if (const TTextKey* text = FindTextKey(key)) return *text;
  throw Exception(FormatS(SServerUnknownKey, key));
}

// Without the cast, bytes from 0x80 up, which CP932 text uses, would be negative where char is
// signed and count as controls.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string IDError(const std::string& id) {
  if (id.empty()) return SServerIDEmpty;
  if (id == "." || id == "..") return SServerIDDots;
  // The ID names the section ("]"), the server's folder ("/", "\\") and a batch line's
  // server (","), and the file's reader trims blanks at its ends.
  const bool bad = std::any_of(id.begin(), id.end(), [](char c) {
    return IsControl(c) || c == '/' || c == '\\' || c == ',' || c == ']';
  });
  if (bad || id.front() == ' ' || id.back() == ' ') return SServerIDChars;
  return "";
}

// A text key's value must read back as it was written.
std::string TextError(const std::string& key, const std::string& value) {
  if (std::any_of(value.begin(), value.end(), IsControl)) return FormatS(SServerTextControl, key);
  if (value.size() > TNVKIniProfile::MaxValueLength) return FormatS(SServerTextTooLong, key);
  return "";
}

// http or https, then a host.
bool IsWebAddress(const std::string& url) {
  const std::string upper = UpperCase(url);
  size_t start = 0;
  for (const std::string scheme : {"HTTP://", "HTTPS://"})
    if (upper.compare(0, scheme.size(), scheme) == 0) start = scheme.size();
  if (start == 0) return false;
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  authority = authority.substr(authority.rfind('@') + 1);
  if (authority.empty()) return false;
  // A bracketed IPv6 host has colons of its own, so it is cut after "]": "[::1]:80" gives 5 and
  // "[::1]". A missing "]" gives 0, hence an empty host and a refusal, as does ":80".
  const size_t colon = authority.front() == '[' ? authority.find(']') + 1 : authority.rfind(':');
  return !authority.substr(0, colon).empty() && authority.find(' ') == std::string::npos;
}

}  // namespace

TKVRServer NewServerRecord(const std::string& id) {
  TKVRServer server;
  server.ID = id;
  for (const TTextKey& text : TextKeys) server.*text.Field = *text.Default;
  return server;
}

const std::vector<std::string>& ServerKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const TTextKey& text : TextKeys) {
      all.push_back(text.Name);
      if (all.back() == "URL") all.push_back(FilterLayoutKey);
    }
    return all;
  }();
  return names;
}

std::string ServerKeyValue(const TKVRServer& server, const std::string& key) {
  if (SameKey(key, FilterLayoutKey)) return std::to_string(server.FilterLayout);
  return server.*TextKey(key).Field;
}

std::string ServerKeyDefault(const std::string& key) {
  if (SameKey(key, FilterLayoutKey)) return "0";
  return *TextKey(key).Default;
}

void SetServerKey(TKVRServer& server, const std::string& key, const std::string& value) {
  // StrToInt throws before the assignment, so a bad number leaves the record unchanged. The range
  // is not checked here but in ServerRecordError.
  if (SameKey(key, FilterLayoutKey))
    server.FilterLayout = StrToInt(value);
  else
    server.*TextKey(key).Field = value;
}

std::string ServerTextFromUTF8(const std::string& key, const std::string& utf8) {
  if (std::optional<std::string> text = UTF8ToCP932Exact(utf8)) return *text;
  throw Exception(FormatS(SServerTextNotCP932, key));
}

// The record at `replacing` is skipped in the search for a taken ID, so an edited server may keep
// its own. An empty optional equals no index, so a new record is compared with all of them.
// queryFormatError must hold a callable; it runs last, on a record that passed every other check.
std::string ServerRecordError(const TKVRServer& server, const std::vector<TKVRServer>& servers,
                              std::optional<size_t> replacing,
                              const TQueryFormatCheck& queryFormatError) {
  if (std::string error = IDError(server.ID); !error.empty()) return error;
  // naveko.ini's section names ignore letter case, so "hn" would write into HN's section.
  for (size_t i = 0; i < servers.size(); ++i)
    if (i != replacing && SameKey(servers[i].ID, server.ID))
      return FormatS(SServerIDTaken, servers[i].ID);
  for (const TTextKey& text : TextKeys)
    if (std::string error = TextError(text.Name, server.*text.Field); !error.empty()) return error;
  if (server.ServerName.empty()) return SServerNameEmpty;
  if (!IsWebAddress(server.URL)) return SServerURLInvalid;
  if (server.FilterLayout < 0 || server.FilterLayout > 2) return SServerFilterLayout;
  return queryFormatError(server);
}
