#pragma once
// Files as the tests read and write them, and the fixtures below the tests' folder.

#include <string>
#include <vector>

// The state that the library's index page (its bytes) shows of the village whose folder,
// relative to the log folder, is villageFolder ("T1/kvr/5/"): "完了", "未完了", or empty.
std::string IndexPageState(const std::string& page, const std::string& villageFolder);

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes the bytes, replacing the file; throws when that fails.
void WriteFile(const std::string& path, const std::string& bytes);
// The files below folder, relative to it and sorted; empty when the folder does not exist.
std::vector<std::string> ListFiles(const std::string& folder);

// A path below the tests' folder (tests/), such as "net/data/server.pem".
std::string TestData(const std::string& relative);
// The bytes of a file of the engine tests' village fixture (tests/engine/data/), such as
// "village/a.png" or "saved/T1/kvr/5/endpage.html"; throws when it is missing.
std::string EngineData(const std::string& relative);
// The files of the saved village fixture (tests/engine/data/saved/), relative and sorted.
const std::vector<std::string>& SavedVillageFiles();
// What a whole job of that village leaves: its files, its manifest
// (T1/kvr/5/naveko-village.json) and the library's index page (index.html), sorted.
const std::vector<std::string>& WholeVillageFiles();
