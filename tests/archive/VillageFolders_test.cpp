#include "archive/VillageFolders.h"

#include <gtest/gtest.h>

#include "archive/LocalPath.h"

namespace {

// The village's folder is the one its pages land in, for the shapes of a server URL: a
// folder, a script in it, a query, a ".." that would climb out of the server's folder, a
// "\\" in the script's folder (the directory ends at the last "/"), a URL without a path
// or without a scheme, and a number below 1; a complete archive decodes the escapes of its
// names.
TEST(VillageFolders, TheVillageFolderHoldsTheVillagesPages) {
  struct {
    const char* URL;
    int Vid;
    const char* Folder;        // below /log/T1/
    const char* Decoded = "";  // with decoded names, when it differs
  } cases[] = {
      {"http://h/kvr/", 5, "kvr/5/"},
      {"http://h/kvr/sow.cgi", 5, "kvr/5/"},
      {"http://h:8080/a/b/sow.cgi?x=1", 12, "a/b/12/"},
      {"http://h/../../up/sow.cgi", 7, "up/7/"},
      {"http://h/a\\b\\sow.cgi", 7, "7/"},
      {"http://h/x/a\\b/sow.cgi", 7, "x/a/b/7/"},
      {"http://h", 3, "3/"},
      {"h/kvr/", -3, "kvr/-3/"},
      {"http://h/k%20v/sow.cgi", 2, "k%20v/2/", "k v/2/"},
  };
  for (const auto& c : cases)
    for (const bool decodeNames : {false, true}) {
      TKVRServer server;
      server.ID = "T1";
      server.URL = c.URL;
      const std::string folder = VillageFolder("/log/", server, c.Vid, decodeNames);
      const std::string expected = decodeNames && *c.Decoded ? c.Decoded : c.Folder;
      EXPECT_EQ(folder, "/log/T1/" + expected) << c.URL << " " << decodeNames;
      const std::string endPage =
          VLogLocalPath(ServerFolder("/log/", server.ID), VillageURLs(server, c.Vid).BaseURL, c.Vid,
                        "endpage.html", decodeNames);
      EXPECT_EQ(endPage, folder + "endpage.html") << c.URL << " " << decodeNames;
    }
}

}  // namespace
