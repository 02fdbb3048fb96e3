/*
 * Checks how a URL path becomes a local path below a server's folder, and whether it tried to
 * leave that folder.
 */
#include "LocalPath.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalPath, ResolvesBothSeparatorsAndStaysInsideTheFolder) {
  struct {
    const char* URLPath;
    const char* Path;
    // A ".." at the folder itself is dropped and makes this false: "../a.png" becomes
    // "/log/T1/a.png", still below the folder.
    bool Inside;
  } cases[] = {
      {"kvr/img/a.png", "/log/T1/kvr/img/a.png", true},
      {"kvr\\img\\a.png", "/log/T1/kvr/img/a.png", true},
      {"kvr/./img//a.png", "/log/T1/kvr/img/a.png", true},
      {"kvr/js/../img\\..\\a.png", "/log/T1/kvr/a.png", true},
      {"kvr/img/", "/log/T1/kvr/img/", true},
      {"", "/log/T1/", true},
      {"../a.png", "/log/T1/a.png", false},
      {"kvr/img\\..\\..\\..\\x.png", "/log/T1/x.png", false},
      {"kvr/..\\..", "/log/T1/", false},
  };
  for (const auto& c : cases) {
    TLocalPath local = ResolveLocalPath("/log/T1/", c.URLPath);
    EXPECT_EQ(local.Path, c.Path) << c.URLPath;
    EXPECT_EQ(local.Inside, c.Inside) << c.URLPath;
  }
  EXPECT_EQ(LocalFileName("/log/T1/kvr/img/a.png"), "a.png");
}

}  // namespace
