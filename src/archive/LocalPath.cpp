/*
 * Works out local paths for URL paths as pure text, without looking at the disk.
 */
#include "archive/LocalPath.h"

#include <vector>

#include "web/NVKWebUtils.h"
#include "web/PercentEncoding.h"

TLocalPath ResolveLocalPath(const std::string& folder, const std::string& urlPath,
                            bool decodeNames) {
  TLocalPath result;
  std::vector<std::string> pieces = SplitPathSegments(urlPath);
  if (decodeNames)
    for (std::string& piece : pieces) piece = DecodePathSegment(piece);
  bool climbed = false;
  // For the folder "v/" and the path "a/../../b.css", the first ".." removes "a" and the second is
  // dropped, which gives "v/b.css" with Inside false.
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
  // Without a "/" the search gives npos, and npos + 1 is 0: the whole path is the name, and
  // LocalFolderOf likewise gives "".
  return path.substr(path.find_last_of('/') + 1);
}

std::string LocalFolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
