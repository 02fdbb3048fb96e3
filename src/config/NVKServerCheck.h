// The keys of a server's section as the server dialog and naveko-cli server edit them, and
// the checks that a record passes before it is saved. Texts are CP932.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/NVKIniFile.h"

// A new server's record: the keys at their defaults.
TKVRServer NewServerRecord(const std::string& id);

// The keys of a server section that can be set, as naveko.ini names them, in its order.
const std::vector<std::string>& ServerKeyNames();
// A key's value in the record and its value when the key is missing; the key as
// ServerKeyNames gives it (letter case aside). Throw Exception for any other key.
std::string ServerKeyValue(const TKVRServer& server, const std::string& key);
std::string ServerKeyDefault(const std::string& key);
// Sets a key from its text; Exception for an unknown key, EConvertError for a FilterLayout
// that is no integer.
void SetServerKey(TKVRServer& server, const std::string& key, const std::string& value);

// A text typed for a key (UTF-8) in CP932; Exception naming the key when CP932 cannot hold it.
std::string ServerTextFromUTF8(const std::string& key, const std::string& utf8);

// Why the server's query formats would stop a job (the job's own expander), or empty.
using TQueryFormatCheck = std::function<std::string(const TKVRServer&)>;
// Why server cannot stand among servers in place of the record at `replacing` (nothing: as
// a new one), or empty when it can.
std::string ServerRecordError(const TKVRServer& server, const std::vector<TKVRServer>& servers,
                              std::optional<size_t> replacing,
                              const TQueryFormatCheck& queryFormatError);
