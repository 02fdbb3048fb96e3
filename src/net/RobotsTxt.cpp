/*
 * Reads a robots.txt text into a list of path rules and tests URLs against it. Parse walks the
 * lines, keeps track of whether the current record concerns our user agent, and stores the decoded
 * paths of its rules. IsAllowed decodes the URL in the same way, so that both sides compare byte
 * for byte. Each Parse discards the earlier rules.
 */
#include "net/RobotsTxt.h"

#include <algorithm>
#include <utility>

#include "config/NVKChars.h"
#include "config/NVKSysUtils.h"

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

const std::string RobotsTxtPath = "/robots.txt";

// The value behind a field name: trimmed, and empty when only blanks are left, as they are
// of a value that was nothing but a comment.
std::string FieldValue(const std::string& rest) {
  const std::string value = THTTPRobotsTxt::TrimLine(rest);
  return std::all_of(value.begin(), value.end(), IsBlank) ? "" : value;
}

}  // namespace

void THTMLRobotsURLAllowedList::AddRule(const std::string& path, bool allowed) {
  FRules.push_back({path, allowed});
}

void THTMLRobotsURLAllowedList::Clear() { FRules.clear(); }

THTTPRobotsTxt::THTTPRobotsTxt(std::string userAgent) : FUserAgent(std::move(userAgent)) {}

std::string THTTPRobotsTxt::TrimLine(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  // Besides keeping a blank-only text, this return guarantees the loop below a non-blank byte to
  // stop at; without one it would run past the start.
  if (first == text.size()) return text;
  size_t last = text.size();
  while (IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string THTTPRobotsTxt::CutComment(const std::string& text) {
  return text.substr(0, text.find('#'));
}

bool THTTPRobotsTxt::IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

std::string THTTPRobotsTxt::DecodePercent(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be there: a "%" or "%4" at the end stays as written. "%2541" becomes "%41"
    // and is not decoded further.
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      const int value = HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]);
      // An encoded "/" is kept encoded: it does not separate path segments.
      if (value != '/') {
        result += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

void THTTPRobotsTxt::Parse(const std::string& text) {
  FAllowedList.Clear();
  const std::string agent = UpperCase(FUserAgent);
  bool inGroup = false;
  for (const std::string& line : SplitLines(text.substr(0, text.find('\0')))) {
    const std::string l = CutComment(TrimLine(line));
    // A line of blanks only is not empty here, since TrimLine leaves it as it is, so it does not
    // end the record.
    if (l.empty()) {
      inGroup = false;
      continue;
    }
    const std::string u = UpperCase(l);
    const size_t ua = u.find("USER-AGENT:");
    if (ua != std::string::npos) {
      // The position found in the upper-cased line is used in the original one, so UpperCase must
      // keep the length. 11 is the length of "USER-AGENT:".
      const std::string v = FieldValue(l.substr(ua + 11));
      // An empty value is excluded because find would report it in any agent text. A value that
      // does not match leaves inGroup alone, so several User-agent lines can share one record.
      if (v == "*" || (!v.empty() && agent.find(UpperCase(v)) != std::string::npos)) {
        inGroup = true;
      }
      continue;
    }
    bool allowed;
    std::string v;
    if (StartsWith(u, "DISALLOW:")) {
      v = FieldValue(l.substr(9));
      // "Disallow:" without a path forbids nothing; it is stored below as an allowing rule for
      // "/".
      allowed = v.empty();
    } else if (StartsWith(u, "ALLOW:")) {
      v = FieldValue(l.substr(6));
      allowed = true;
    } else {
      continue;
    }
    if (!inGroup || v == RobotsTxtPath) continue;
    FAllowedList.AddRule(v.empty() ? "/" : DecodePercent(v), allowed);
  }
}

bool THTTPRobotsTxt::IsAllowed(const std::string& url) const {
  const std::string decoded = DecodePercent(url);
  bool allowed = true;
  size_t best = 0;
  for (const THTMLRobotsURLAllowed& rule : FAllowedList.Rules()) {
    if (rule.RulePath.size() > best && decoded.find(rule.RulePath) != std::string::npos) {
      allowed = rule.Allowed;
      best = rule.RulePath.size();
    }
  }
  return allowed;
}
