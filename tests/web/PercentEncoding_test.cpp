#include "web/PercentEncoding.h"

#include <gtest/gtest.h>

#include <string>

#include "config/NVKTextCodec.h"

namespace {

std::string SJ(const std::string& utf8) { return UTF8ToCP932(utf8); }

TEST(PercentEncoding, AReferenceSpellsTheDecodedNamesForABrowser) {
  const struct {
    std::string Reference;
    std::string Written;
  } cases[] = {
      // The browser decodes "%20" itself into the name that the archive saved.
      {"../img/a%20b.png", "../img/a%20b.png"},
      {"../img/%41.png?v=%20#f%20", "../img/A.png?v=%20#f%20"},
      // A name that holds "%2F" is reached through "%252F"; the browser refuses a "%2F".
      {"../img/a%2Fb.png", "../img/a%252Fb.png"},
      {"../img/a%5cb%00.png", "../img/a%255Cb%2500.png"},
      // CP932 escapes name CP932 characters, whose UTF-8 the file system holds.
      {"img/%82%A0.png", "img/%E3%81%82.png"},
      {SJ("img/あ%20.png"), "img/%E3%81%82%20.png"},
      {"img/%2e%2E/x.png", "img/../x.png"},
      {"a\\b%20c", "a/b%20c"},
      {"img/%28%27%22%29%3F%23%3A.png", "img/%28%27%22%29%3F%23%3A.png"},
      // Nothing to decode, or not relative: as it stands.
      {SJ("img/あ b.png"), SJ("img/あ b.png")},
      {"img/a.png?x=%20", "img/a.png?x=%20"},
      {"http://h/a%2Fb.png", "http://h/a%2Fb.png"},
      {"//h/a%2Fb.png", "//h/a%2Fb.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodedNameReference(c.Reference), c.Written) << c.Reference;
}

TEST(PercentEncoding, ARelativeReferenceLeadsThroughTheDecodedNames) {
  const struct {
    const char* Folder;
    const char* File;
    const char* Reference;
  } cases[] = {
      {"kvr/5/", "kvr/img/a.png", "../img/a.png"},
      {"kvr/5/", "doc/favicon.ico", "../../doc/favicon.ico"},
      {"kvr/", "kvr/img/a%2Fb%20c.png", "img/a%252Fb%20c.png"},
      // Two spellings of one folder are one folder.
      {"k%20vr/", "k vr/x.png", "x.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativeReference(c.Folder, c.File), c.Reference) << c.File;
}

TEST(PercentEncoding, TheBrowsersFileNameOfASegment) {
  const struct {
    std::string Segment;
    std::optional<std::string> Name;
  } cases[] = {
      {"a%20b.png", "a b.png"},
      {"a%252Fb.png", "a%2Fb.png"},
      {"%E3%81%82.png", SJ("あ.png")},
      {SJ("あ%21"), SJ("あ!")},
      {"a%5Cb", "a\\b"},
      {"50%.png", "50%.png"},
      {SJ("あ.png"), SJ("あ.png")},
      // The browser refuses an escaped "/"; a NUL, bytes that are no UTF-8 and a character
      // that CP932 lacks name no file of the archive.
      {"a%2fb.png", std::nullopt},
      {"a%00b.png", std::nullopt},
      {"%82%A0.png", std::nullopt},
      {"%E2%82%AC.png", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowserFileName(c.Segment), c.Name) << c.Segment;
  // What the archive writes, the browser reads back as the name that it saved.
  for (const std::string& name : {std::string("a b(1)'&#%2F%00.png"), SJ("ソ表あ ｱ")})
    EXPECT_EQ(BrowserFileName(FileReferencePath(name)), name) << name;
}

}  // namespace
