#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.

#include <filesystem>
#include <string>

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with a trailing "/", as the program folder is given.
  const std::string& Dir() const { return FDir; }
  // The folder without the trailing "/".
  std::filesystem::path Path() const { return FDir.substr(0, FDir.size() - 1); }
  // A name inside the folder.
  std::string operator/(const std::string& name) const { return FDir + name; }

 private:
  std::string FDir;
};
