// The manifest of a saved village: "naveko-village.json" in the village's folder, written
// last when a job completes, so that its presence means the village was saved whole. Texts
// are CP932 in memory and UTF-8 in the file; paths are relative to the server's folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "config/NVKSysUtils.h"

inline const std::string VillageManifestName = "naveko-village.json";
// The end page's local name; a folder that holds it is a village folder.
inline const std::string VillageEndPageName = "endpage.html";
constexpr int VillageManifestFormat = 1;

struct TManifestFile {
  std::string URL;
  std::string Path;  // relative to the server's folder, "/"-separated
  long long Size = 0;
  std::string SHA256;  // 64 lower-case hex digits
};

struct TVillageManifest {
  int Format = VillageManifestFormat;
  std::string ServerID;
  std::string ServerName;
  std::string VillageURL;
  std::string Folder;  // the village's folder relative to the server's folder, ending with "/"
  int Vid = 0;
  std::string Title;
  int LastDay = 0;
  std::string StartedAt;  // ISO 8601 with the zone's offset
  std::string EndedAt;
  std::string ProgramVersion;
  int CompleteArchive = 1;
  std::vector<TManifestFile> Files;
};

// A manifest that cannot be read back: not JSON, a key missing or of the wrong kind.
class EBadManifest : public Exception {
 public:
  using Exception::Exception;
};

std::string ManifestToJSON(const TVillageManifest& manifest);
// Throws EBadManifest.
TVillageManifest ManifestFromJSON(const std::string& json);

// Writes the manifest into villageFolder (ending with "/") through a temporary file; throws
// Exception.
void WriteVillageManifest(const std::string& villageFolder, const TVillageManifest& manifest);
// Nothing when the folder holds no manifest; throws EBadManifest for one that cannot be read.
std::optional<TVillageManifest> ReadVillageManifest(const std::string& villageFolder);
// Removes the folder's manifest, if any; throws Exception when one stays.
void RemoveVillageManifest(const std::string& villageFolder);

// The SHA-256 of a file's bytes in hex, or nothing when it cannot be read.
std::optional<std::string> FileSHA256(const std::string& path);
// The size of a regular file, or nothing when there is none.
std::optional<long long> FileSize(const std::string& path);

// "2026-12-30T18:24:39+09:00": local time with the zone's offset.
std::string FormatISO8601(std::time_t time);
// The instant of such a text, or nothing when it is not one.
std::optional<std::time_t> ParseISO8601(const std::string& text);

// How closely the files of a manifest are compared with the disk.
enum class TManifestCheck { Sizes, Contents };

// One file of a manifest that the disk does not hold as listed.
struct TManifestDifference {
  std::string Path;     // relative to the server's folder
  std::string Message;  // the system's own text, naming the file
};

// Every file of the manifest checked below serverFolder (ending with "/"): present, of its
// size and, for Contents, of its SHA-256. firstOnly stops at the first difference.
std::vector<TManifestDifference> CompareManifestFiles(const std::string& serverFolder,
                                                      const TVillageManifest& manifest,
                                                      TManifestCheck check, bool firstOnly = false);

// What the offline check found: how many files the manifest lists, and those that differ.
struct TManifestComparison {
  int Files = 0;
  std::vector<TManifestDifference> Differences;
};

// The offline check of the village saved in villageFolder (ending with "/") against its
// manifest: every file present, of its size and of its SHA-256. Throws EBadManifest when
// the folder holds no readable manifest, or one that names another folder.
TManifestComparison CheckVillageManifest(const std::string& villageFolder);

// Whether villageFolder holds the whole saved village vid of serverID: a readable manifest of
// that village whose files are all present with their sizes. Reads no file's contents. This
// one decision makes a village saved for a batch's resume, the library's list and its page.
bool IsVillageSaved(const std::string& serverFolder, const std::string& villageFolder,
                    const std::string& serverID, int vid);
// The same decision for a manifest already read from villageFolder.
bool IsVillageSaved(const std::string& serverFolder, const std::string& villageFolder,
                    const std::string& serverID, int vid, const TVillageManifest& manifest);

// Whether a village saved whole below serverFolder (as IsVillageSaved finds it) records the
// file at path, relative to serverFolder, with the size and SHA-256 that it has now.
bool WholeVillageRecords(const std::string& serverFolder, const std::string& path);
