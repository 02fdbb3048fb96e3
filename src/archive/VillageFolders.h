#pragma once
// Where a village lies in the log folder. Each server has a folder named by its ID; a
// village's pages lie below it where the pages' naming URLs lead: the directory of the
// server's URL, the village number, the page's name, resolved as a local path.

#include <string>

#include "config/NVKIniFile.h"
#include "web/NVKWebUtils.h"

// The addresses of a village: its URL (the server's URL with "vid=" and the number after
// "?", "&" or nothing, normalised, without a fragment) and that URL's directory.
struct TVillageURLs {
  std::string VillageURL;
  std::string BaseURL;
};
TVillageURLs VillageURLs(const TKVRServer& server, int vid);
// The server's URL with another query appended as "vid=" is, split, without its fragment.
TURLElements ServerQueryElements(const std::string& serverURL, const std::string& query);

// logPath (ending with "/") + serverID + "/"; with an empty logPath, the server's folder
// relative to the log folder.
std::string ServerFolder(const std::string& logPath, const std::string& serverID);
// The URL below which a village's pages are named: baseURL + vid + "/".
std::string VillagePagesURL(const std::string& baseURL, int vid);
// The file of the village page `name`: the naming URL VillagePagesURL + name, its path
// resolved inside serverFolder (a ".." that would climb out of it is dropped), the names
// percent-decoded with decodeNames (a complete archive).
std::string VLogLocalPath(const std::string& serverFolder, const std::string& baseURL, int vid,
                          const std::string& name, bool decodeNames);
// The folder of the pages of village `vid` of `server`, with its trailing "/"; decodeNames as
// for VLogLocalPath.
std::string VillageFolder(const std::string& logPath, const TKVRServer& server, int vid,
                          bool decodeNames);
