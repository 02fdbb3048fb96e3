/*
 * Puts a test process into a chosen locale through its environment, and writes an ini whose
 * servers all point at one loopback port. Child programs inherit the environment, so UseTestLocale
 * has to run before they are started.
 */
#include "CliTestSupport.h"

#include <cstdlib>

#include "config/NVKTextCodec.h"

const char* const TestLocales = NAVEKO_TEST_LOCALES;

namespace {

std::string TestLang() {
  const char* asked = std::getenv("NAVEKO_TEST_LANG");
  return asked != nullptr && *asked != '\0' ? asked : "C.UTF-8";
}

}  // namespace

void UseTestLocale() {
  setenv("LANG", TestLang().c_str(), 1);
  setenv("LOCPATH", TestLocales, 1);
  // Each of these would win over LANG when the language of messages is chosen, so a developer's
  // own setting has to go.
  for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(overriding);
}

bool JapaneseTestRun() { return TestLang().starts_with("ja"); }

void WriteTestIni(const std::filesystem::path& folder, int port,
                  const std::vector<std::string>& ids, int interval) {
  std::string ini = "[Grobal]\r\nVersion=1\r\nLogPath=\"" + (folder / "log").string() +
                    "/\"\r\nDownloadInterval=" + std::to_string(interval) +
                    "\r\nCompleteArchive=0\r\n";
  for (const std::string& id : ids) {
    ini += "[Server_" + id + "]\r\nServerName=\"" + UTF8ToCP932("試験サーバ ") + id +
           "\"\r\nURL=\"http://127.0.0.1:" + std::to_string(port) + "/kvr/\"\r\n";
  }
  WriteFile(folder / "naveko.ini", ini);
}
