// The library: every saved village of every server folder of the log folder, read from the
// villages' manifests. A village folder is one that holds an end page or a manifest; one
// without a readable manifest is incomplete.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "config/NVKIniFile.h"

struct TLibraryVillage {
  std::string ServerID;    // the server folder's name
  std::string ServerName;  // from the manifest, else the settings, else the ID
  std::string Folder;      // relative to the log folder, ending with "/"
  int Vid = 0;
  std::string Title;
  bool Complete = false;  // saved whole, as a batch's resume decides it
  long long Days = 0;     // 0 when not known; a manifest's last day + 1 needs more than an int
  int Pages = 0;
  int Assets = 0;
  long long Bytes = 0;
  std::time_t SavedAt = 0;
};

// The configured servers' names by their IDs (the first of an ID).
std::map<std::string, std::string> ServerNames(const std::vector<TKVRServer>& servers);

// logPath ends with "/"; serverNames maps a server ID to its name (CP932). Sorted by server
// ID, then newest first.
std::vector<TLibraryVillage> ReadLibrary(const std::string& logPath,
                                         const std::map<std::string, std::string>& serverNames);

// The village of the library in logPath as one JSON object on one line, for scripts: what
// the list shows of it, "saved_whole" as a resume decides it, and "manifest", every field
// of its naveko-village.json (null when it has none that can be read). CP932, no line end.
std::string LibraryVillageJSON(const std::string& logPath, const TLibraryVillage& village);
