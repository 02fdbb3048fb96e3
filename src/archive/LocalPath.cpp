#include "archive/LocalPath.h"

#include <vector>

#include "web/NVKWebUtils.h"

TLocalPath ResolveLocalPath(const std::string& folder, const std::string& urlPath) {
  TLocalPath result;
  const std::vector<std::string> pieces = SplitPathSegments(urlPath);
  bool climbed = false;
  const std::vector<std::string> segments = ApplyDotSegments(pieces, false, climbed);
  result.Inside = !climbed;

  result.Path = folder;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result.Path += '/';
    result.Path += segments[i];
  }
  // A path that ends with a separator names a folder.
  if (pieces.size() > 1 && pieces.back().empty() && !segments.empty()) result.Path += '/';
  return result;
}

std::string LocalFileName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}
