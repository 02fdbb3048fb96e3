// The tests of naveko-cli run in the locale of the run (C.UTF-8, or the one that ctest names
// for the runs in Japanese), set before any test or table reads a text.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

int main(int argc, char** argv) {
  UseTestLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
