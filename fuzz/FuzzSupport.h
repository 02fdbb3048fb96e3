#pragma once
// Shared pieces of the fuzz targets: the property check that aborts, a private scratch
// folder per process, and a main window that does nothing.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineContract.h"

// A property that must hold for every input; a violation is a finding like a crash.
#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "property violated: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzz {

inline std::string AsText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The text before the first LF (and the rest after it): several targets take a short
// header line in front of the real input, so the seeds stay plain text files.
inline std::string CutLine(std::string& text) {
  const size_t lf = text.find('\n');
  std::string line = text.substr(0, lf);
  text = lf == std::string::npos ? std::string() : text.substr(lf + 1);
  return line;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
    lines.push_back(text.substr(from, lf - from));
  lines.push_back(text.substr(from));
  return lines;
}

// A folder of this process in memory (or the system's temporary folder), made once, with a
// trailing "/". The key file of the proxy password is kept in it too, never in the user's
// own configuration folder.
inline const std::string& ScratchFolder() {
  // Never destroyed, so that the exit handler below can still read it.
  static const std::string& folder = *new std::string([] {
    // Saves sync their files; in memory that costs nothing and the run stays fast.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string path = (root / ("naveko-fuzz-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path + "config");
    ::setenv("XDG_CONFIG_HOME", (path + "config").c_str(), 1);
    return path;
  }());
  // Removed at a normal exit; a crash leaves it for the post-mortem.
  static const bool cleanup = std::atexit([] {
                                std::error_code ignored;
                                std::filesystem::remove_all(folder, ignored);
                              }) == 0;
  (void)cleanup;
  return folder;
}

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(std::fclose(f) == 0);
}

// Whether path lies strictly inside folder (which ends with "/") with no "." or ".."
// segment and no empty segment below it.
inline bool InsideFolder(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  std::string_view rest(path);
  rest.remove_prefix(folder.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return true;
  size_t from = 0;
  for (;;) {
    const size_t slash = rest.find('/', from);
    const std::string_view segment = rest.substr(from, slash - from);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

// The window of the engine with no screen: it records only what a target checks.
class TNullWindow : public INVKMainWindow {
 public:
  void Repaint(TMainControl) override {}
  void ShowInformation(const std::string& text) override { Informations.push_back(text); }
  void ShowCounters(const TJobCounters&) override {}
  void AddHTTPLog(const std::string&) override {}
  void ViewHTTPStatus(const std::string&) override {}
  void CloseMainWindow() override { ++Closes; }
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  void SetTimerEnabled(bool) override {}

  std::vector<std::string> Informations;
  int Closes = 0;
};

}  // namespace fuzz
