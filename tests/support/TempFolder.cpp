/*
 * mkdtemp creates the folder and fills in the XXXXXX in place; the destructor ignores removal
 * errors instead of throwing.
 */
#include "TempFolder.h"

#include <stdlib.h>

#include <stdexcept>

TTempFolder::TTempFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/naveko-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  FDir = pattern + "/";
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FDir, ignored);
}
