#pragma once
// The local names of the saved village pages. The saved pages link to each other by them.

#include <string>

#include "archive/VillageManifest.h"

inline const std::string EndPageName = VillageEndPageName;
inline const std::string VInfoName = "vinfo.html";
inline const std::string ErrorPageName = "error.html";
inline const std::string MemoName = "memo";
inline const std::string MemoHistName = "memohist";

// A page of a day: turn "_" suffix ".html", the suffix a page number, MemoName or MemoHistName.
inline std::string DayPageName(const std::string& turn, const std::string& suffix) {
  return turn + "_" + suffix + ".html";
}
