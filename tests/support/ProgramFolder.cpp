/*
 * Lays out a temporary program folder on disk: a config folder, an ini put together from text, and
 * the files a test adds. ServerSection only returns text; the caller joins the sections and hands
 * them to WriteIni.
 */
#include "ProgramFolder.h"

#include <stdlib.h>

#include <filesystem>

#include "TestFiles.h"

TProgramFolder::TProgramFolder() {
  std::filesystem::create_directory(Dir() + "config");
  // The environment belongs to the whole process, so the folder made last decides this value.
  setenv("XDG_CONFIG_HOME", (Dir() + "config").c_str(), 1);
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
  const std::string path = Dir() + name;
  ::WriteFile(path, bytes);
  // The full path can serve as a program argument, as TLongBatch does with its batch file.
  return path;
}

std::vector<std::string> TProgramFolder::LogFiles() const { return ListFiles(LogDir()); }
