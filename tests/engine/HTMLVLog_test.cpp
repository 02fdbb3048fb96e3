// The village page holder (end check, save, asset list) and the rewriting walk.

#include "engine/HTMLVLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ProgramFolder.h"
#include "TestFiles.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"
#include "engine/HTMLRewriteWalk.h"

namespace {

// Checks the page holder through tables of small inputs and the rewriting walk through a
// comparison with a simple model. Page builds a fresh holder for a case, so no walk position
// carries over from one text to the next. The save tests write into a temporary program folder and
// read the bytes back. For the walk, one decision callback is run through both InPlaceWalk and
// SplicedWalk, and their final texts must be equal.
THTMLVLog Page(const std::string& text) { return THTMLVLog(text); }

// The mark counts only directly after the first lower-case "<title>", and only if a closing tag
// follows; a second title or a mark in the body changes nothing.
TEST(HTMLVLog, IsEndedOnlyWithTheEndMarkRightAfterTheFirstTitle) {
  // Pages are held as CP932 bytes, so the mark is converted before it is put into them; the same
  // characters in UTF-8 do not match.
  const std::string ended = UTF8ToCP932("終了");
  struct {
    std::string text;
    bool ended;
  } cases[] = {
      {"<html><title>" + ended + UTF8ToCP932(" 村5") + "</title>", true},
      {"<title>" + ended + "</title>", true},
      {"<title>" + UTF8ToCP932("村5 ") + ended + "</title>", false},
      {"<title>" + ended + " no closing tag", false},
      {"<TITLE>" + ended + "</TITLE>", false},
      {"<body>" + ended + "</body>", false},
      {"<title>x</title><title>" + ended + "</title>", false},
      {"<title>" + ended + "</title>" + ended, true},
      {"<title>\xE7\xB5\x82\xE4\xBA\x86</title>", false},  // the mark in UTF-8
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Page(c.text).IsEnded(), c.ended) << c.text;
}

TEST(HTMLVLog, SaveToFileEndsEveryLineWithCRLF) {
  std::string many;
  std::string manyExpected;
  for (int i = 0; i < 50000; ++i) {
    many += "line " + std::to_string(i) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
    manyExpected += "line " + std::to_string(i) + "\r\n";
  }
  struct {
    std::string text;
    std::string saved;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\n\r", "\r\n\r\n"},
      {"\r\r\n", "\r\n\r\n"},
      {"", ""},
      {many, manyExpected},
  };
  TProgramFolder folder;
  const std::string path = folder.Dir() + "page.html";
  for (const auto& c : cases) {
    // All cases save to the same path, so each save must also replace what the one before left;
    // the empty text has to leave an empty file.
    Page(c.text).SaveToFile(path);
    EXPECT_EQ(ReadFile(path), c.saved) << c.text.substr(0, 20);
    EXPECT_FALSE(std::filesystem::exists(path + AtomicTempSuffix));
  }
}

TEST(HTMLVLog, SaveToFileThatCannotBeCreatedLeavesNothing) {
  TProgramFolder folder;
  const std::string path = folder.Dir() + "missing/page.html";
  try {
    Page("a\n").SaveToFile(path);
    FAIL() << "no failure";
  } catch (const Exception& e) {
    // Formatting with an empty reason gives the fixed start of the message, which can be compared
    // without knowing the system's own wording.
    const std::string start = FormatS(SFCreateError, path, "");
    EXPECT_EQ(e.Message.substr(0, start.size()), start);
    EXPECT_GT(e.Message.size(), start.size()) << "the system's reason follows";
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Dir() + "missing"));
}

TEST(HTMLVLog, GetAssetListListsImagesThenStyleSheetsThenScripts) {
  const std::string base = "http://h:8/kvr/";
  struct {
    std::string name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"groups in their order, the second image saved already",
       "<script src=\"../js/s.js\"></script><link rel=\"stylesheet\" href=\"./css/a.css\">"
       "<img src=\"./img/a.png\"><img src=\"saved.png\"><img alt=\"\" src=\"../common/c.png\">",
       {"[Image], http://h:8/kvr/img/a.png", "[Image], http://h:8/common/c.png",
        "[CSS], http://h:8/kvr/css/a.css", "[JS], http://h:8/js/s.js"}},
      {"repeats are kept; a leading slash lands below the base",
       "<img src=\"/a.png\"><img src=\"a.png\">",
       {"[Image], http://h:8/kvr/a.png", "[Image], http://h:8/kvr/a.png"}},
      {"an empty src ends the image walk", "<img src=\"\"><img src=\"a.png\">", {}},
      {"only \"<img \" in lower case with its blank",
       "<IMG src=\"a.png\"><img\nsrc=\"b.png\">",
       {}},
      {"an image without src takes the next src of the page",
       "<img alt=\"x\"><script src=\"s.js\"></script>",
       {"[Image], http://h:8/kvr/s.js", "[JS], http://h:8/kvr/s.js"}},
      {"style sheets need the exact rel text; an empty href gives the base",
       "<link rel=\"icon\" href=\"i.ico\"><link rel='stylesheet' href=\"b.css\">"
       "<link rel=\"stylesheet\" href=\"\"><link rel=\"stylesheet\">",
       {"[CSS], http://h:8/kvr/"}},
      {"scripts without src are not listed",
       "<script>var a;</script><script src=\"\">",
       {"[JS], http://h:8/kvr/"}},
  };
  for (const auto& c : cases) {
    THTMLVLog page = Page(c.text);
    std::vector<std::string> lines;
    for (const TQueueEntry& entry :
         page.GetAssetList(base, [&](const std::string& url) { return url == base + "saved.png"; }))
      lines.push_back(QueueLine(entry));
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// An empty string is the sign that the walk is over, which is also why an image with an empty src
// hides the images after it.
TEST(HTMLVLog, NextImageSrcFindsNothingOnceTheWalkHasEnded) {
  THTMLVLog page = Page("<img src=\"a.png\"> <img src=\"b.png\">");
  page.RewindImages();
  EXPECT_EQ(page.NextImageSrc(), "a.png");
  EXPECT_EQ(page.NextImageSrc(), "b.png");
  EXPECT_EQ(page.NextImageSrc(), "");
  EXPECT_EQ(page.ImagePos(), 0);
  // The position of 0 must not be taken as the start of the text, or this call would give "a.png"
  // again.
  EXPECT_EQ(page.NextImageSrc(), "");
}

// What one step of a walk does to the tag it visits: replace `length` characters at
// `offset` within the tag (never its "<") by `value`, or nothing.
struct TEdit {
  bool change = false;
  // Offset 0 is the tag's "<", so a change uses 1 or more; a length of 0 makes it a pure
  // insertion.
  int offset = 0;
  int length = 0;
  std::string value;
};

// The straightforward in-place walk: every change moves the rest of the text.
std::string InPlaceWalk(std::string text, const std::string& tag,
                        const std::function<TEdit(const THTMLElement&)>& decide) {
  THTMLElement element;
  // The search goes on one character after the tag's "<", not after its end, so tags nested in it
  // or brought in by a new value are visited too.
  for (FindHTMLElement(tag, false, text, 1, element); element.Length > 0;
       FindHTMLElement(tag, false, text, element.Position + 1, element)) {
    const TEdit edit = decide(element);
    // Position counts from 1 and std::string from 0, hence the - 1.
    if (edit.change) text.replace(element.Position - 1 + edit.offset, edit.length, edit.value);
  }
  return text;
}

std::string SplicedWalk(const std::string& text, const std::string& tag,
                        const std::function<TEdit(const THTMLElement&)>& decide) {
  THTMLRewriteWalk walk(text, tag);
  THTMLElement element;
  while (walk.Next(element)) {
    const TEdit edit = decide(element);
    // Replace takes a position that counts from 1, like the element's own, so nothing is
    // subtracted here.
    if (edit.change) walk.Replace(element.Position + edit.offset, edit.length, edit.value);
  }
  return walk.Finish();
}

TEST(HTMLVLog, RewriteWalkMatchesTheInPlaceWalk) {
  // Tokens that make tags begin, end and nest inside one another and inside new values.
  const std::vector<std::string> tokens = {"<a", " href=\"", "\"",     ">",    "x",   "<",
                                           "a",  "\r\n",     "<abbr>", "</a>", "=\"", "<a>"};
  const std::vector<std::string> values = {"", "<a", "<a href=\"q\">", ">", "zz", "<", "a>"};
  // The fixed seed gives the same texts in every run.
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
    // The same decision for the same tag text at the same place, in both walks.
    const unsigned seed = random();
    auto decide = [&](const THTMLElement& e) {
      // The position is part of the hash, so the spliced walk must report positions as they are in
      // the text already changed, or the two walks decide differently.
      const size_t h = std::hash<std::string>{}(e.Text + std::to_string(e.Position)) ^ seed;
      TEdit edit;
      const int size = static_cast<int>(e.Text.size());
      // Leaves about a quarter of the tags alone; a size below 2 would also make the modulo below
      // divide by zero.
      if (h % 4 == 0 || size < 2) return edit;
      edit.change = true;
      edit.offset = 1 + static_cast<int>((h >> 4) % (size - 1));
      // Keeps the edit inside the element's text. With a size of 7 the offset is 1 to 6, and at
      // offset 6 the length is 0 or 1.
      edit.length = static_cast<int>((h >> 12) % (size - edit.offset + 1));
      edit.value = values[(h >> 20) % values.size()];
      return edit;
    };
    ASSERT_EQ(SplicedWalk(text, "a", decide), InPlaceWalk(text, "a", decide)) << text;
  }
}

TEST(HTMLVLog, RewriteWalkGivesTheTagsOfAnUnchangedText) {
  const std::string text = "<a href=\"1\">x</a><abbr><a\n>last";
  std::vector<std::string> seen;
  SplicedWalk(text, "a", [&](const THTMLElement& e) {
    seen.push_back(std::to_string(e.Position) + ":" + std::to_string(e.Length) + ":" + e.Text);
    return TEdit{};
  });
  // An element's text runs one character past its ">": "<abbr>" has 6 characters but a length of
  // 7. That extra character is the "<" of the next tag, which is still found at 24. "<abbr>"
  // itself is visited because the name matches as a prefix.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1:13:<a href=\"1\">x", "18:7:<abbr><", "24:5:<a\n>l"}));
}

}  // namespace
