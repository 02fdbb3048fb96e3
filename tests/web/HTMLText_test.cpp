#include "web/HTMLText.h"

#include <gtest/gtest.h>

#include <string>

#include "config/NVKTextCodec.h"

namespace {

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

TEST(HTMLText, DecodesTheCharacterReferencesThatABrowserReads) {
  const struct {
    std::string Text;
    std::string Decoded;
  } cases[] = {
      {"url(&quot;img/ent.png&quot;)", "url(\"img/ent.png\")"},
      {"&lt;b&gt; &amp; &apos;", "<b> & '"},
      {"&#38;&#x26;&#X26;&#0038", "&&&&"},
      {SJ("&#x6751;&#26449;&hellip;"), SJ("村村…")},
      {"a&nbsp;b", "a b"},
      // No reference: unknown names, a name without its ";", "&#" without digits.
      {"&unknown; &amp &#; &#x; & a", "&unknown; &amp &#; &#x; & a"},
      // What CP932 cannot hold, and what stands for no character, stays as written.
      {"&copy;&#x20AC;&#0;&#xD800;&#x110000;&#99999999999;",
       "&copy;&#x20AC;&#0;&#xD800;&#x110000;&#99999999999;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const TDecodedText decoded = DecodeCharacterReferences(c.Text);
    EXPECT_EQ(decoded.Text, c.Decoded) << c.Text;
    ASSERT_EQ(decoded.Origin.size(), decoded.Text.size() + 1) << c.Text;
    EXPECT_EQ(decoded.Origin.back(), c.Text.size()) << c.Text;
  }
  // Each decoded byte knows where its reference is written.
  const TDecodedText decoded = DecodeCharacterReferences(SJ("a&quot;b&#x6751;c"));
  EXPECT_EQ(decoded.Origin, (std::vector<size_t>{0, 1, 7, 8, 8, 16, 17}));
}

TEST(HTMLText, EncodesWhatWouldEndAnAttributeOrOpenATag) {
  const std::string text = SJ("a&b<c>\"d\" 'e' 村");
  EXPECT_EQ(EncodeCharacterReferences(text), SJ("a&amp;b&lt;c&gt;&quot;d&quot; &#39;e&#39; 村"));
  EXPECT_EQ(DecodeCharacterReferences(EncodeCharacterReferences(text)).Text, text);
}

TEST(HTMLText, AHeadingShowsItsTextAlone) {
  const struct {
    std::string Markup;
    std::string Text;
  } cases[] = {
      {SJ("<a href=\"./sow.cgi?vid=4\">4 検証用の村その四（廃村）</a>"),
       SJ("4 検証用の村その四（廃村）")},
      {SJ("\r\n  <span class=\"v\">1</span>\t灯台岬の\n\n村  "), SJ("1 灯台岬の 村")},
      {"&lt;b&gt;bold&lt;/b&gt; &amp; more", "<b>bold</b> & more"},
      {"a&nbsp;&nbsp; b<br>c<!-- note -->d", "a bcd"},
      // A "<" before no tag name stands for itself; a tag that never closes is dropped.
      {"1 < 2 <3 <", "1 < 2 <3 <"},
      {"x <b unclosed", "x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HeadingText(c.Markup), c.Text) << c.Markup;
}

}  // namespace
