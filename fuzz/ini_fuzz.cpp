// naveko.ini as any file: the INI reader and the settings load take every file, give
// values of at most 2047 bytes and a section list within its buffer, and the settings
// object comes out usable.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "config/NVKIniFile.h"
#include "config/NVKIniProfile.h"
#include "config/NVKSecret.h"
#include "config/NVKSysUtils.h"

namespace {

const char* const kGlobalKeys[] = {"Version",       "LogPath",      "DownloadInterval",
                                   "ProxyEnabled",  "ProxyAddress", "ProxyPort",
                                   "ProxyUserName", "ProxyPassword"};
const char* const kServerKeys[] = {"ServerName", "URL",         "FilterLayout", "QueryVid",
                                   "QueryTurn",  "QueryPageNo", "QueryRow"};

// The key names that the file itself writes, so that every line of it is read back once.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const std::string& line : SplitLines(text)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && keys.size() < 64) keys.push_back(line.substr(0, eq));
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyMade = ProtectPassword("secret").has_value();
  FUZZ_CHECK(keyMade);
  const std::string text = fuzz::AsText(data, size);
  const std::string path = fuzz::ScratchFolder() + "naveko.ini";
  fuzz::WriteAll(path, text);

  const TNVKIniProfile ini(path);
  const std::vector<std::string> sections = ini.ReadSections();
  size_t listed = 0;
  for (const std::string& section : sections) listed += section.size() + 1;
  FUZZ_CHECK(listed <= TNVKIniProfile::SectionBufferSize);
  std::vector<std::string> keys = KeysOf(text);
  for (const char* key : kServerKeys) keys.push_back(key);
  for (const char* key : kGlobalKeys) keys.push_back(key);
  for (size_t i = 0; i < sections.size() && i < 16; ++i) {
    for (const std::string& key : keys) {
      const std::string value = ini.ReadString(sections[i], key, "-");
      FUZZ_CHECK(value.size() <= TNVKIniProfile::MaxValueLength);
      FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
      (void)ini.ReadInteger(sections[i], key, 0);
      (void)ini.ReadBool(sections[i], key, false);
    }
  }

  TNVKIniFile settings(path);
  settings.Load(fuzz::ScratchFolder());
  FUZZ_CHECK(settings.DownloadInterval() >= 10);
  FUZZ_CHECK(!settings.LogPath().empty() && settings.LogPath().back() == '/');
  FUZZ_CHECK(settings.LogPath().size() <= TNVKIniProfile::MaxValueLength + 1);
  FUZZ_CHECK(!settings.Servers.empty());
  for (const TKVRServer& s : settings.Servers) {
    FUZZ_CHECK(!s.ServerName.empty() && !s.URL.empty());
    for (const std::string* v :
         {&s.ServerName, &s.URL, &s.QueryVid, &s.QueryTurn, &s.QueryPageNo, &s.QueryRow})
      FUZZ_CHECK(v->size() <= TNVKIniProfile::MaxValueLength);
  }
  for (const std::string* v :
       {&settings.ProxyAddress, &settings.ProxyUserName, &settings.ProxyPassword})
    FUZZ_CHECK(v->size() <= TNVKIniProfile::MaxValueLength);
  // Loading leaves the file as it was.
  FUZZ_CHECK(fuzz::ReadAll(path) == text);

  // A value written in its quoted form reads back as exactly that value, into the same
  // file among whatever lines it holds.
  std::vector<std::string> values;
  for (size_t i = 0; i < sections.size() && values.size() < 4; ++i)
    for (size_t k = 0; k < keys.size() && values.size() < 4; ++k)
      if (std::string v = ini.ReadString(sections[i], keys[k], ""); !v.empty()) values.push_back(v);
  values.push_back(text.substr(0, text.find_first_of("\r\n")).substr(0, 600));
  TNVKIniProfile writer(path);
  for (size_t i = 0; i < values.size(); ++i) {
    // Only a written form that fits the value buffer can read back whole.
    if (2 + values[i].size() + std::count(values[i].begin(), values[i].end(), '"') >
        TNVKIniProfile::MaxValueLength)
      continue;
    const std::string key = "Fuzz" + std::to_string(i);
    FUZZ_CHECK(TNVKIniFile::WriteQuoted(writer, "Fuzz", key, values[i]));
    FUZZ_CHECK(writer.ReadString("Fuzz", key, "-") == values[i]);
    FUZZ_CHECK(TNVKIniProfile(path).ReadString("Fuzz", key, "-") == values[i]);
  }
  return 0;
}
