// A server's list page read for its villages and further pages.
//
// Input: the page's query line (the list's own query is cmd=oldlog), then the page's text.

#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "config/NVKSysUtils.h"
#include "engine/VillageList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::AsText(data, size);
  const std::string listURL = "http://kvr.example/cgi/sow.cgi?cmd=oldlog";
  const std::string pageURL = "http://kvr.example/cgi/sow.cgi?" + fuzz::CutLine(text);
  const TVillageListPage page = ReadVillageList(text, pageURL, listURL);
  std::set<int> vids;
  for (const TListedVillage& village : page.Villages) {
    FUZZ_CHECK(village.Vid >= 1);
    FUZZ_CHECK(vids.insert(village.Vid).second);
  }
  // Further pages stay on the list's CGI (the host in any letter case), with its query, each
  // once.
  std::set<std::string> pages;
  for (const std::string& further : page.Pages) {
    const std::string origin = "HTTP://KVR.EXAMPLE";
    FUZZ_CHECK(UpperCase(further.substr(0, origin.size())) == origin);
    FUZZ_CHECK(further.compare(origin.size(), 13, "/cgi/sow.cgi?") == 0);
    FUZZ_CHECK(further.find("cmd=oldlog") != std::string::npos);
    FUZZ_CHECK(further.find('#') == std::string::npos);
    FUZZ_CHECK(pages.insert(further).second);
  }
  return 0;
}
