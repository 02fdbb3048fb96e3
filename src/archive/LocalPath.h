#pragma once
// Where a URL path lands below a local folder. "/" and "\\" both separate segments, so a
// saved village has the same layout on every system, and a "\\" that is the second byte of
// a CP932 character stays in its name (SplitPathSegments); "." and empty segments go, ".."
// takes the segment before it away.

#include <string>

struct TLocalPath {
  // folder + the resolved segments joined with "/", with a trailing "/" kept when the URL
  // path ends with a separator. A ".." that would climb above folder is dropped.
  std::string Path;
  // False when some ".." tried to climb above folder.
  bool Inside = true;
};

// folder ends with "/". With decodeNames (a complete archive) each segment is percent-decoded
// first (DecodePathSegment), so the dot segments that the escapes spell count as well.
TLocalPath ResolveLocalPath(const std::string& folder, const std::string& urlPath,
                            bool decodeNames);

// The last component of a "/"-separated path (the text after its last "/").
std::string LocalFileName(const std::string& path);
// The folder of a "/"-separated path, with its trailing "/" (the text up to its last "/").
std::string LocalFolderOf(const std::string& path);
