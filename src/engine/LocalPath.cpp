/*
 * Maps a URL's path to one below a local folder by working on the text alone, without looking at
 * the disk.
 */
#include "LocalPath.h"

#include <vector>

TLocalPath ResolveLocalPath(const std::string& folder, const std::string& urlPath) {
  TLocalPath result;
  std::vector<std::string> segments;
  std::string segment;
  auto close = [&]() {
    if (segment == "..") {
      // The walk goes on after this: "a/../../b" yields "b" under folder, with Inside false.
      if (segments.empty())
        result.Inside = false;
      else
        segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    segment.clear();
  };
  for (char c : urlPath) {
    if (c == '/' || c == '\\')
      close();
    else
      segment += c;
  }
  bool trailing = !urlPath.empty() && (urlPath.back() == '/' || urlPath.back() == '\\');
  close();

  result.Path = folder;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result.Path += '/';
    result.Path += segments[i];
  }
  if (trailing && !segments.empty()) result.Path += '/';
  return result;
}

std::string LocalFileName(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole string is returned.
  return path.substr(path.find_last_of('/') + 1);
}
