/*
 * Puts small made-up villages on disk and records them through TVillageRecord, so a test gets
 * pages and a manifest without running a download. Add derives the folders from the log path,
 * begins the record, sends each file through one save step and completes the record only if the
 * village asks for it. Paths stay in CP932 until WriteTestFile converts them for the file system.
 */
#include "SavedLibrary.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "archive/VillageRecord.h"
#include "config/NVKTextCodec.h"

// FRoot is declared before FLogPath, so the temporary folder exists by the time the path is built
// from it.
TSavedLibrary::TSavedLibrary()
    : FRoot(std::make_unique<TTempFolder>()), FLogPath(UTF8ToCP932(FRoot->Dir()) + "log/") {}

std::string TSavedLibrary::VillageFolder(const std::string& id, int vid) const {
  return ServerFolder(id) + "kvr/" + std::to_string(vid) + "/";
}

TVillageManifest TSavedLibrary::Add(const TSavedVillage& village) {
  const std::string server = ServerFolder(village.ServerID);
  const std::string folder = VillageFolder(village.ServerID, village.Vid);
  const std::string url = "http://127.0.0.1:1/kvr/?vid=" + std::to_string(village.Vid);
  TVillageRecord record;
  TVillageManifest header;
  header.ServerID = village.ServerID;
  header.ServerName = village.ServerName;
  header.VillageURL = url;
  header.Vid = village.Vid;
  header.StartedAt = FormatISO8601(village.Ended - 60);
  header.ProgramVersion = "Version 1.01";
  record.Begin(header, server, folder);
  // BeforeWrite comes ahead of each file, and Add follows once the bytes have been written to
  // path.
  auto save = [&](const std::string& address, const std::string& path, const std::string& bytes) {
    record.BeforeWrite();
    WriteTestFile(path, bytes);
    record.Add(address, path);
  };
  save(url, folder + "endpage.html",
       "<html><title>end</title><h2>" + village.Title +
           "</h2><a href=\"0_1.html\">0</a></html>\r\n");
  save(url + "&cmd=vinfo", folder + "vinfo.html",
       "<html>vinfo " + std::to_string(village.Vid) + "</html>\r\n");
  for (int day = 0; day <= village.LastDay; ++day)
    save(url + "&turn=" + std::to_string(day), folder + std::to_string(day) + "_1.html",
         "<html><img src=\"../img/a.png\">day " + std::to_string(day) + "</html>\r\n");
  // The path holds no vid, so a second village of the same server writes the same eight bytes over
  // again.
  save("http://127.0.0.1:1/kvr/img/a.png", server + "kvr/img/a.png",
       std::string("\x89PNG\r\n\x1a\n", 8));
  if (village.Complete) record.Complete(village.Title, village.LastDay, village.Ended);
  return record.Manifest();
}

void WriteTestFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path disk = CP932ToUTF8(path);
  std::filesystem::create_directories(disk.parent_path());
  std::ofstream out(disk, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + disk.string());
}
