/*
 * Derives a village's address on the server and its place on disk. The base directory of the
 * address leads to a page's local path, and the folder is cut from such a path.
 */
#include "VillageLayout.h"

#include "LocalPath.h"
#include "NVKWebUtils.h"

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

TVillageAddress VillageAddress(const std::string& serverURL, int vid) {
  TURLString url;
  TURLElements elements =
      url.SetURL(serverURL + VidSeparator(serverURL) + "vid=" + std::to_string(vid));
  elements.Fragment.clear();
  TVillageAddress address;
  address.URL = url.Normalize(elements);
  address.BaseURL = url.BaseDirectory(elements);
  return address;
}

std::string VillagePagePath(const std::string& serverFolder, const std::string& baseURL, int vid,
                            const std::string& name) {
  TURLString url;
  // The number is appended directly, so baseURL must end in "/".
  const TURLElements naming = url.SetURL(baseURL + std::to_string(vid) + "/" + name);
  return ResolveLocalPath(serverFolder, naming.Path).Path;
}

std::string VillageFolder(const std::string& logPath, const TKVRServer& server, int vid) {
  // The name "x" is a throwaway: cutting after the last slash leaves the folder, found by the same
  // mapping as its pages.
  const std::string page =
      VillagePagePath(logPath + server.ID + "/", VillageAddress(server.URL, vid).BaseURL, vid, "x");
  return page.substr(0, page.rfind('/') + 1);
}
