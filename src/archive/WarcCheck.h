// The offline check of a village's WARC file, when its manifest lists one.
#pragma once

#include <string>
#include <vector>

#include "archive/VillageManifest.h"

// The WARC file's name in a village's folder.
inline const std::string VillageWarcName = "naveko-village.warc.gz";

struct TWarcCheck {
  bool Listed = false;  // the manifest lists a WARC file
  int Records = 0;      // the records read
  // The system's own texts: a record that cannot be read or whose block digest differs, an
  // asset saved unchanged that differs from its payload in the WARC.
  std::vector<std::string> Problems;
};

// Reads the WARC file that the manifest of villageFolder (ending with "/") lists: every
// record readable, every block digest and payload digest matching, and every asset of the
// manifest saved as the server sent it (not the pages, nor the style sheets that a complete
// archive rewrites) equal to the payload of the WARC's last 2xx response for its URL.
TWarcCheck CheckVillageWarc(const std::string& villageFolder, const TVillageManifest& manifest);

// The one line that tells how the check went.
std::string WarcCheckLine(const TWarcCheck& check);
