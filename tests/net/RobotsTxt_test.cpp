/*
 * Checks how THTTPRobotsTxt turns the text of a robots.txt into a yes or no for complete URLs. The
 * rule table parses each text into a new object and then asks about one or more URLs. A second
 * test feeds one object several texts in turn, because Parse must drop what the text before it
 * left behind. The last test calls the static text functions directly, without any parsed rules.
 */
#include "net/RobotsTxt.h"

#include <gtest/gtest.h>

#include "config/NVKConst.h"

using namespace std::string_literals;

namespace {

struct TCase {
  const char* name;
  // A std::string and not a C string, because the NUL case goes on after its zero byte; built from
  // a plain literal, the text would end there and the case would prove nothing.
  std::string robots;  // lines joined by LF unless a case needs otherwise
  std::vector<std::pair<std::string, bool>> urls;
};

const std::string H = "http://h";

TEST(RobotsTxt, ReadingRules) {
  // Rule length decides, not order: for /a/b/c both Disallow /a (2 characters) and Allow /a/b (4)
  // match, and the longer one allows it, while /a/c meets only the first and is forbidden. Order
  // counts only between equal lengths. Records end at a blank or comment line, not at the next
  // agent line, so /b under "User-agent: Other" still binds us when no such line comes between.
  const TCase cases[] = {
      {"empty text allows all", "", {{H + "/", true}, {H + "/a", true}}},
      {"star and slash forbid every complete URL",
       "User-agent: *\nDisallow: /",
       {{H + "/", false}}},
      {"agent value found inside our agent, any case",
       "User-agent: naveko\nDisallow: /a",
       {{H + "/a", false}}},
      {"agent Indy", "User-agent: Indy\nDisallow: /a", {{H + "/a", false}}},
      {"agent 1.0", "User-agent: 1.0\nDisallow: /a", {{H + "/a", false}}},
      {"other robot", "User-agent: OtherBot\nDisallow: /a", {{H + "/a", true}}},
      {"empty agent", "User-agent:\nDisallow: /a", {{H + "/a", true}}},
      {"a record for another robot does not end ours",
       "User-agent: *\nDisallow: /a\nUser-agent: Other\nDisallow: /b",
       {{H + "/a", false}, {H + "/b", false}}},
      {"a blank line ends the record",
       "User-agent: *\nDisallow: /a\n\nUser-agent: Other\nDisallow: /b",
       {{H + "/a", false}, {H + "/b", true}}},
      {"a comment line ends the record", "User-agent: *\n# note\nDisallow: /a", {{H + "/a", true}}},
      {"a line of spaces does not", "User-agent: *\n   \nDisallow: /a", {{H + "/a", false}}},
      {"trailing comment cut after trimming",
       "User-agent: * # all\nDisallow: /a # note",
       {{H + "/a", false}}},
      {"a value that is only a comment is empty",
       "User-agent: *\nDisallow: # nothing\nDisallow: /a",
       {{H + "/b c", true}, {H + "/a", false}}},
      {"an agent that is only a comment opens no group",
       "User-agent: # any robot\nDisallow: /a",
       {{H + "/a", true}}},
      {"empty Disallow allows, a longer rule overrides",
       "User-agent: *\nDisallow:\nDisallow: /a",
       {{H + "/b", true}, {H + "/a", false}}},
      {"robots.txt rules are ignored, letter case counts",
       "User-agent: *\nDisallow: /robots.txt\nAllow: /robots.txt\nDisallow: /ROBOTS.TXT",
       {{H + "/robots.txt", true}, {H + "/ROBOTS.TXT", false}}},
      {"longest match decides",
       "User-agent: *\nDisallow: /a\nAllow: /a/b",
       {{H + "/a/b/c", true}, {H + "/a/c", false}}},
      {"equal length: the earlier rule",
       "User-agent: *\nDisallow: /a\nAllow: /a",
       {{H + "/a", false}}},
      {"a rule matches anywhere in the URL",
       "User-agent: *\nDisallow: /b",
       {{H + "/a/b", false}, {H + "/x.cgi?u=/b", false}, {H + "/a", true}}},
      {"percent-decoded rule and URL",
       "User-agent: *\nDisallow: /%7Euser",
       {{H + "/~user/", false}, {H + "/%7euser/", false}}},
      {"%2F stays encoded",
       "User-agent: *\nDisallow: /a%2Fb",
       {{H + "/a%2Fb", false}, {H + "/a/b", true}}},
      {"field names in any case, no blank before the colon",
       "User-agent: *\nDISALLOW: /x\ndisallow:/y\nDisallow : /z",
       {{H + "/x", false}, {H + "/y", false}, {H + "/z", true}}},
      {"user-agent: anywhere makes an agent line",
       "User-agent: *\nDisallow: /user-agent:/a",
       {{H + "/user-agent:/a", true}}},
      {"NUL ends the text",
       "User-agent: *\nDisallow: /a\0\nDisallow: /b"s,
       {{H + "/a", false}, {H + "/b", true}}},
      {"CR and CR LF end lines too",
       "User-agent: *\rDisallow: /a\r\n\r\nUser-agent: x\nDisallow: /b",
       {{H + "/a", false}, {H + "/b", true}}},
      {"rules outside any record count for nobody", "Disallow: /a\nAllow: /b", {{H + "/a", true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The agent text given here is what the User-agent values are searched in, so the naveko, Indy
    // and 1.0 cases depend on the value of AppUserAgent.
    THTTPRobotsTxt robots(AppUserAgent);
    robots.Parse(c.robots);
    for (const auto& [url, allowed] : c.urls) EXPECT_EQ(robots.IsAllowed(url), allowed) << url;
  }
}

TEST(RobotsTxt, ParseReplacesEveryEarlierRule) {
  THTTPRobotsTxt robots(AppUserAgent);
  // Before any Parse there are no rules, and everything is allowed.
  EXPECT_TRUE(robots.IsAllowed(H + "/a"));
  robots.Parse("User-agent: *\nDisallow: /a");
  EXPECT_FALSE(robots.IsAllowed(H + "/a"));
  robots.Parse("User-agent: *\nDisallow: /b");
  // Allowed again only if the second Parse threw away the rule for /a.
  EXPECT_TRUE(robots.IsAllowed(H + "/a"));
  robots.Parse("");
  // Looks at the list itself, since asking about /a would not reveal a leftover rule for /b.
  EXPECT_TRUE(robots.AllowedList().Rules().empty());
}

TEST(RobotsTxt, TextFunctions) {
  // A vertical tab is not trimmed, and text made only of blanks comes back unchanged instead of
  // empty. That agrees with the table above, where a line of spaces does not end a record.
  const std::pair<std::string, std::string> trims[] = {
      {"\t\n\f\r a b \r\n", "a b"}, {"\va\v", "\va\v"}, {" \t ", " \t "}, {"", ""}};
  for (const auto& [text, trimmed] : trims) EXPECT_EQ(THTTPRobotsTxt::TrimLine(text), trimmed);

  // The first # cuts, and the blank before it stays.
  EXPECT_EQ(THTTPRobotsTxt::CutComment("a # b # c"), "a ");
  EXPECT_EQ(THTTPRobotsTxt::CutComment("abc"), "abc");

  // Decoding is a single pass: %2541 gives %41, not A. An encoded slash stays as written in either
  // letter case, and incomplete or non-hex escapes are copied through. Results are bytes, so
  // %e3%81 need not form a whole character.
  const std::pair<std::string, std::string> decodes[] = {
      {"%41%62", "Ab"}, {"%2F%2f", "%2F%2f"}, {"%25", "%"}, {"%2541", "%41"},
      {"%4", "%4"},     {"%zz", "%zz"},       {"a%", "a%"}, {"%e3%81", "\xe3\x81"}};
  for (const auto& [text, decoded] : decodes) {
    EXPECT_EQ(THTTPRobotsTxt::DecodePercent(text), decoded) << text;
  }
}

}  // namespace
