#pragma once
// A log folder in a fresh temporary folder, with villages saved into it as a whole job
// leaves them (pages, a shared image and the manifest) or as a stopped one does (pages, no
// manifest). Texts are CP932.

#include <ctime>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "archive/VillageManifest.h"

struct TSavedVillage {
  std::string ServerID = "HN";
  std::string ServerName = "Server HN";
  int Vid = 1;
  std::string Title = "1 village";
  int LastDay = 1;
  std::time_t Ended = 1'800'000'000;
  bool Complete = true;
};

class TSavedLibrary {
 public:
  // A log folder in a temporary folder of its own.
  TSavedLibrary();
  // Villages saved into a log folder of someone else's, which stays at the end.
  explicit TSavedLibrary(const std::string& logPath) : FLogPath(logPath) {}

  const std::string& LogPath() const { return FLogPath; }  // ends with "/"
  std::string ServerFolder(const std::string& id) const { return FLogPath + id + "/"; }
  // LogPath + ID + "/kvr/" + vid + "/", as the engine names it for a server at /kvr/.
  std::string VillageFolder(const std::string& id, int vid) const;

  // The village's end page, information page and one page for each day, and the server's
  // image; the manifest of a complete one, which is returned.
  TVillageManifest Add(const TSavedVillage& village);

 private:
  std::unique_ptr<TTempFolder> FRoot;  // the temporary folder of our own, if any
  std::string FLogPath;
};

// Writes bytes to a file named in CP932, making its folders; throws on failure.
void WriteTestFile(const std::string& path, const std::string& bytes);
