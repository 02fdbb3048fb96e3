/*
 * Moves raw bytes between tests and disk, lists folders, and finds the fixtures below
 * NAVEKO_TESTS_DIR. EngineData checks that its file exists before it calls ReadFile, which would
 * return an empty string for a missing one. Both village lists build on ListFiles and are made
 * once, on first use, so later changes on disk do not show in them.
 */
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestData(const std::string& relative) {
  return std::string(NAVEKO_TESTS_DIR) + "/" + relative;
}

std::string EngineData(const std::string& relative) {
  const std::string path = TestData("engine/data/" + relative);
  if (!fs::is_regular_file(path)) throw std::runtime_error("missing test data " + relative);
  return ReadFile(path);
}

const std::vector<std::string>& SavedVillageFiles() {
  static const std::vector<std::string> files = ListFiles(TestData("engine/data/saved"));
  return files;
}

const std::vector<std::string>& WholeVillageFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> all = SavedVillageFiles();
    all.push_back("T1/kvr/5/naveko-village.json");
    all.push_back("index.html");
    // The two added names go to the end, so the list is sorted again to compare equal with a
    // ListFiles result.
    std::sort(all.begin(), all.end());
    return all;
  }();
  return files;
}

std::string IndexPageState(const std::string& page, const std::string& villageFolder) {
  const std::string mark = "<span class=\"state\">";
  // The quote ties the folder to the start of an attribute value: "T1/kvr/5/ does not match inside
  // "XT1/kvr/5/. An absent folder gives npos, from which the outer find also fails.
  const size_t at = page.find(mark, page.find("\"" + villageFolder));
  if (at == std::string::npos) return "";
  const size_t start = at + mark.size();
  return page.substr(start, page.find('<', start) - start);
}
