#include "ProgramFolder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TProgramFolder::TProgramFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/naveko-engine-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  FDir = pattern + "/";
  std::filesystem::create_directory(FDir + "config");
  setenv("XDG_CONFIG_HOME", (FDir + "config").c_str(), 1);
}

TProgramFolder::~TProgramFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FDir, ignored);
}

void TProgramFolder::WriteIni(const std::string& servers, int downloadInterval,
                              TArchive archive) const {
  WriteFile("naveko.ini", "[Grobal]\r\nVersion=1\r\nLogPath=\"" + LogDir() +
                              "\"\r\nDownloadInterval=" + std::to_string(downloadInterval) +
                              "\r\nCompleteArchive=" + (archive == TArchive::Plain ? "0" : "1") +
                              "\r\n" + servers);
}

std::string TProgramFolder::ServerSection(const std::string& id, const std::string& url,
                                          int filterLayout) {
  return "[Server_" + id + "]\r\nServerName=\"Server " + id + "\"\r\nURL=\"" + url +
         "\"\r\nFilterLayout=" + std::to_string(filterLayout) + "\r\n";
}

std::string TProgramFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  std::string path = FDir + name;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::vector<std::string> TProgramFolder::LogFiles() const {
  std::vector<std::string> files;
  if (!std::filesystem::exists(LogDir())) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LogDir()))
    if (!entry.is_directory())
      files.push_back(std::filesystem::relative(entry.path(), LogDir()).string());
  std::sort(files.begin(), files.end());
  return files;
}
