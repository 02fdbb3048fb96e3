// The library's index page, LogPath/index.html: one self-contained UTF-8 page, its style
// inside and no script, that lists every saved village grouped by server, each linked to
// its saved end page.
#pragma once

#include <string>
#include <vector>

#include "archive/Library.h"

inline const std::string LibraryIndexName = "index.html";
// The lock in the runtime folder that every writer of an index page holds from reading the
// library to the page's rename, so that a writer that read the library earlier never
// replaces the page of one that read it later.
inline const std::string LibraryIndexLockName = "naveko-index.lock";

// The page for villages in the order ReadLibrary gives them.
std::string LibraryIndexHTML(const std::vector<TLibraryVillage>& villages);
// Reads the library of logPath (ending with "/") and writes its index page there through a
// temporary file, holding LibraryIndexLockName; throws Exception.
void WriteLibraryIndex(const std::string& logPath,
                       const std::map<std::string, std::string>& serverNames);

// "1.5 MB", "980 B": a size for people to read, in units of 1000 bytes, one decimal below
// 10.
std::string ReadableSize(long long bytes);
// "2026-12-30 18:24": local time, to the minute; empty for 0.
std::string ReadableTime(std::time_t time);
