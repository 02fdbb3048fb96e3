#pragma once
// Where a village lives: its URL on the server and its folder in the log folder. The job
// and the offline check of a saved village (naveko-cli verify) both name it so. Texts are
// CP932; folders end with "/".

#include <string>

#include "NVKIniFile.h"

struct TVillageAddress {
  std::string URL;      // the server's URL with "vid=" and the number, normalised
  std::string BaseURL;  // its base directory, ending with "/"
};

TVillageAddress VillageAddress(const std::string& serverURL, int vid);

// The path of the village page `name` inside serverFolder (the log folder, the server's ID
// and "/"): the base directory's path, the village number, the name.
std::string VillagePagePath(const std::string& serverFolder, const std::string& baseURL, int vid,
                            const std::string& name);

// The folder of the saved village `vid` of `server` below logPath.
std::string VillageFolder(const std::string& logPath, const TKVRServer& server, int vid);
