// The files that one job saves or finds saved, and the manifest made of them when the job
// completes. A job that writes into a village first takes its older manifest away, so a job
// stopped half-way never leaves one that claims a whole village.
#pragma once

#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "archive/VillageManifest.h"

class TVillageRecord {
 public:
  // A new job. header holds everything but the title, the last day, the end and the files;
  // both folders end with "/", and villageFolder lies inside serverFolder. The village's
  // manifest of its last job, if one is readable, is kept for HoldsRecordedBytes.
  void Begin(const TVillageManifest& header, const std::string& serverFolder,
             const std::string& villageFolder);
  // Called before each file the job writes; the first call removes the older manifest.
  // Throws Exception when it cannot.
  void BeforeWrite();
  // A file at localPath, inside the server's folder, that the job saved or found saved.
  void Add(const std::string& url, const std::string& localPath);
  // Whether the file at localPath, which exists, is the one the village saved: its last
  // manifest records it with the bytes it has now, or does not record it, or a whole village
  // of the server's folder relies on its present bytes (another valid version, not damaged).
  // A file that the job has added since counts as the village's.
  bool HoldsRecordedBytes(const std::string& localPath);
  // The job completed: every file measured and hashed, the manifest written last. Throws
  // Exception when a file cannot be read or the manifest cannot be written.
  void Complete(const std::string& title, int lastDay, std::time_t ended);

  const TVillageManifest& Manifest() const { return FManifest; }
  // The job has written into the village since Begin: its older manifest is gone.
  bool Written() const { return FWriting; }
  const std::string& VillageFolder() const { return FVillageFolder; }

 private:
  TVillageManifest FManifest;
  std::string FServerFolder;
  std::string FVillageFolder;
  std::unordered_set<std::string> FPaths;
  // Size and SHA-256 of each file of the last manifest, by path.
  std::unordered_map<std::string, std::pair<long long, std::string>> FLastFiles;
  std::unordered_map<std::string, bool> FHoldsRecorded;  // by path
  bool FWriting = false;
};
