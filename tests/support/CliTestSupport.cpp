#include "CliTestSupport.h"

#include "config/NVKTextCodec.h"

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
