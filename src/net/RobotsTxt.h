// The robots.txt policy: the rules of the robots.txt read last, and whether
// a URL may be fetched under them. Texts are byte strings.
//
// A record ends at an empty line or a comment-only line; it applies when its
// User-agent value occurs inside our upper-cased user agent text (or is "*");
// a rule matches wherever its decoded path occurs in the decoded URL, and the
// longest matching rule decides, the earlier one on equal length.
#pragma once

#include <string>
#include <vector>

struct THTMLRobotsURLAllowed {
  std::string RulePath;  // percent-decoded, never empty
  bool Allowed = true;
};

// The rules in force, in the order of their lines.
class THTMLRobotsURLAllowedList {
 public:
  void AddRule(const std::string& path, bool allowed);
  void Clear();

  const std::vector<THTMLRobotsURLAllowed>& Rules() const { return FRules; }

 private:
  std::vector<THTMLRobotsURLAllowed> FRules;
};

class THTTPRobotsTxt {
 public:
  explicit THTTPRobotsTxt(std::string userAgent);

  // Replaces all rules by those of the text; a NUL byte ends the text.
  void Parse(const std::string& text);
  // Whether the rules in force let the complete URL be fetched; with no rules
  // every URL is allowed.
  bool IsAllowed(const std::string& url) const;

  const THTMLRobotsURLAllowedList& AllowedList() const { return FAllowedList; }

  // The text functions of the reading rules.
  // Without TAB, LF, FF, CR and space at both ends; a blank-only text stays.
  static std::string TrimLine(const std::string& text);
  // The text before its first "#".
  static std::string CutComment(const std::string& text);
  static bool IsHexDigit(char c);
  // %XX becomes its byte, except %2F/%2f, which stay; decoded bytes are not
  // looked at again.
  static std::string DecodePercent(const std::string& text);

 private:
  std::string FUserAgent;
  THTMLRobotsURLAllowedList FAllowedList;
};
