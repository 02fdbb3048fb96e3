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
    for (bool decodeNames : {false, true}) {
      TLocalPath local = ResolveLocalPath("/log/T1/", c.URLPath, decodeNames);
      EXPECT_EQ(local.Path, c.Path) << c.URLPath << " " << decodeNames;
      EXPECT_EQ(local.Inside, c.Inside) << c.URLPath << " " << decodeNames;
    }
  }
  EXPECT_EQ(LocalFileName("/log/T1/kvr/img/a.png"), "a.png");
}

TEST(LocalPath, ACompleteArchiveDecodesTheNamesOnceAndKeepsThemInsideTheFolder) {
  struct {
    const char* URLPath;
    const char* Literal;  // the plain archive's name, as written
    const char* Decoded;
    bool Inside;
  } cases[] = {
      {"kvr/img/a%20b.png", "/log/T1/kvr/img/a%20b.png", "/log/T1/kvr/img/a b.png", true},
      {"kvr/img/%2e%2e/a.png", "/log/T1/kvr/img/%2e%2e/a.png", "/log/T1/kvr/a.png", true},
      {"kvr/%2E%2e/%2e%2e/x.png", "/log/T1/kvr/%2E%2e/%2e%2e/x.png", "/log/T1/x.png", false},
      {"kvr/%2e/a.png", "/log/T1/kvr/%2e/a.png", "/log/T1/kvr/a.png", true},
      // Decoded once: "%25" is a "%", and what follows it stays.
      {"kvr/100%2541.png", "/log/T1/kvr/100%2541.png", "/log/T1/kvr/100%41.png", true},
      // An escaped separator or NUL separates nothing and ends nothing.
      {"kvr/a%2fb/c%5Cd%00e.png", "/log/T1/kvr/a%2fb/c%5Cd%00e.png",
       "/log/T1/kvr/a%2Fb/c%5Cd%00e.png", true},
      {"kvr/..%2F..%2Fx.png", "/log/T1/kvr/..%2F..%2Fx.png", "/log/T1/kvr/..%2F..%2Fx.png", true},
      // The escapes give CP932 bytes: ソ (0x83 0x5C) keeps its "\\", and a raw lead byte
      // takes an escaped second byte along.
      {"kvr/%83%5C.png", "/log/T1/kvr/%83%5C.png", "/log/T1/kvr/\x83\x5C.png", true},
      {"kvr/\x83%5C.png", "/log/T1/kvr/\x83%5C.png", "/log/T1/kvr/\x83\x5C.png", true},
      {"kvr/%82%A0.png", "/log/T1/kvr/%82%A0.png", "/log/T1/kvr/\x82\xA0.png", true},
      // Decoding pairs the bytes anew: the "\\" that ended a character now stands alone.
      {"kvr/%81\x81\\x.png", "/log/T1/kvr/%81\x81\\x.png", "/log/T1/kvr/\x81\x81%5Cx.png", true},
      // An escaped byte that forms no CP932 character stays escaped; ｱ (0xB1) is one.
      {"kvr/%FF%82%B1.png", "/log/T1/kvr/%FF%82%B1.png", "/log/T1/kvr/%FF\x82\xB1.png", true},
      {"kvr/%82.png%B1", "/log/T1/kvr/%82.png%B1", "/log/T1/kvr/%82.png\xB1", true},
      // Not an escape: stays as written.
      {"kvr/50%.png", "/log/T1/kvr/50%.png", "/log/T1/kvr/50%.png", true},
      {"kvr/%zz%4", "/log/T1/kvr/%zz%4", "/log/T1/kvr/%zz%4", true},
  };
  for (const auto& c : cases) {
    const TLocalPath literal = ResolveLocalPath("/log/T1/", c.URLPath, false);
    EXPECT_EQ(literal.Path, c.Literal) << c.URLPath;
    const TLocalPath decoded = ResolveLocalPath("/log/T1/", c.URLPath, true);
    EXPECT_EQ(decoded.Path, c.Decoded) << c.URLPath;
    EXPECT_EQ(decoded.Inside, c.Inside) << c.URLPath;
  }
}

}  // namespace
