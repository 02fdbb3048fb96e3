#include "archive/VillageFolders.h"

#include "archive/LocalPath.h"
#include "archive/VillageManifest.h"
#include "web/NVKWebUtils.h"

namespace {

// Nothing when the server URL's first "?" is its last character, "?" when it has none or
// starts with it, "&" inside a query.
std::string VidSeparator(const std::string& url) {
  size_t q = url.find('?');
  size_t p = q == std::string::npos ? 0 : q + 1;
  if (p == url.size()) return "";
  if (p <= 1) return "?";
  return "&";
}

}  // namespace

TURLElements ServerQueryElements(const std::string& serverURL, const std::string& query) {
  TURLElements elements = SplitURL(serverURL + VidSeparator(serverURL) + query);
  elements.Fragment.clear();
  return elements;
}

TVillageURLs VillageURLs(const TKVRServer& server, int vid) {
  const TURLElements elements = ServerQueryElements(server.URL, "vid=" + std::to_string(vid));
  return {NormalizeURL(elements), URLBaseDirectory(elements)};
}

std::string ServerFolder(const std::string& logPath, const std::string& serverID) {
  return logPath + serverID + "/";
}

std::string VillagePagesURL(const std::string& baseURL, int vid) {
  return baseURL + std::to_string(vid) + "/";
}

std::string VLogLocalPath(const std::string& serverFolder, const std::string& baseURL, int vid,
                          const std::string& name, bool decodeNames) {
  return ResolveLocalPath(serverFolder, SplitURL(VillagePagesURL(baseURL, vid) + name).Path,
                          decodeNames)
      .Path;
}

std::string VillageFolder(const std::string& logPath, const TKVRServer& server, int vid,
                          bool decodeNames) {
  // The folder of a page's file: a server URL with a "#" can name every page alike, the
  // folder then being the one that file lies in.
  const std::string endPage =
      VLogLocalPath(ServerFolder(logPath, server.ID), VillageURLs(server, vid).BaseURL, vid,
                    VillageEndPageName, decodeNames);
  return endPage.substr(0, endPage.rfind('/') + 1);
}
