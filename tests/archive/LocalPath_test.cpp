#include "archive/LocalPath.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalPath, ResolvesBothSeparatorsAndStaysInsideTheFolder) {
  struct {
    const char* URLPath;
    const char* Path;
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
      // ソ (0x83 0x5C) and 表 (0x95 0x5C) end in the byte of "\\" and stay whole.
      {"kvr/img/\x83\x5C.png", "/log/T1/kvr/img/\x83\x5C.png", true},
      {"\x95\x5C/5/endpage.html", "/log/T1/\x95\x5C/5/endpage.html", true},
      {"kvr/\x95\x5C", "/log/T1/kvr/\x95\x5C", true},
      {"\x95\x5C..\\..\\x.png", "/log/T1/x.png", true},
      {"kvr/a\x83", "/log/T1/kvr/a\x83", true},
  };
  for (const auto& c : cases) {
    TLocalPath local = ResolveLocalPath("/log/T1/", c.URLPath);
    EXPECT_EQ(local.Path, c.Path) << c.URLPath;
    EXPECT_EQ(local.Inside, c.Inside) << c.URLPath;
  }
  EXPECT_EQ(LocalFileName("/log/T1/kvr/img/a.png"), "a.png");
}

}  // namespace
