#include "config/NVKTextCodec.h"

#include <gtest/gtest.h>

#include "config/NVKConst.h"

namespace {

TEST(TextCodec, ConvertsBothWays) {
  const struct {
    const char* UTF8;
    const char* CP932;
  } cases[] = {
      {"", ""},
      {"abc 123", "abc 123"},
      {"ほの開発室テストサーバ",
       "\x82\xD9\x82\xCC\x8A\x4A\x94\xAD\x8E\xBA\x83\x65\x83\x58\x83\x67\x83\x54\x81\x5B\x83\x6F"},
      {"終了", "\x8F\x49\x97\xB9"},
      {"①～", "\x87\x40\x81\x60"},  // the Windows extensions of Shift_JIS
      {"ｱ", "\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.UTF8);
    EXPECT_EQ(UTF8ToCP932(c.UTF8), c.CP932);
    EXPECT_EQ(CP932ToUTF8(c.CP932), c.UTF8);
  }
}

TEST(TextCodec, BytesThatDoNotConvertAreReplaced) {
  // CP932 to UTF-8: a byte that is no character becomes U+FFFD, the rest stays.
  EXPECT_EQ(CP932ToUTF8("a\xA0"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(CP932ToUTF8("a\x82"), "a\xEF\xBF\xBD");  // a lead byte at the end
  // UTF-8 to CP932: a character CP932 lacks, or a byte that is no UTF-8, becomes "?".
  EXPECT_EQ(UTF8ToCP932("a😀b"), "a?b");
  EXPECT_EQ(UTF8ToCP932("a\xFF"
                        "b"),
            "a?b");
  EXPECT_EQ(UTF8ToCP932("a\xE3\x81"), "a?");
  EXPECT_EQ(UTF8ToCP932(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextCodec, ConstantsAreCP932) {
  EXPECT_EQ(AppTitle,
            "NAVEKO -\x96\xB6\x93\x4A\xE6\x9D\x91\xBA\x83\x8D\x83\x4F\x83\x5F\x83\x45\x83\x93"
            "\x83\x8D\x81\x5B\x83\x5F-");
}

}  // namespace

TEST(TextCodec, UTF8IsRecognisedOnlyWhereCP932WouldReadOtherCharacters) {
  const std::string japanese = "霧笛譚のテストサーバ";
  EXPECT_TRUE(LooksLikeUTF8(japanese));
  EXPECT_TRUE(LooksLikeUTF8("[Server_KT]\r\nServerName=\"" + japanese + "\"\r\n"));
  EXPECT_FALSE(LooksLikeUTF8(UTF8ToCP932(japanese)));
  EXPECT_FALSE(LooksLikeUTF8("[Server_KT]\r\nServerName=\"ASCII\"\r\n"));
  EXPECT_FALSE(LooksLikeUTF8(""));
  EXPECT_FALSE(LooksLikeUTF8(japanese + "\xFF"));
}
