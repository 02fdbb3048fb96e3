// robots.txt from any host: reading never fails, keeps no empty rule, stops at a NUL, and
// the decision for a URL follows from the rules read.
//
// Input: the URL to decide on the first line, then the robots.txt text.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "net/RobotsTxt.h"

namespace {

bool SameRules(const THTTPRobotsTxt& a, const THTTPRobotsTxt& b) {
  const auto& x = a.AllowedList().Rules();
  const auto& y = b.AllowedList().Rules();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].RulePath != y[i].RulePath || x[i].Allowed != y[i].Allowed) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::AsText(data, size);
  const std::string url = fuzz::CutLine(text);

  THTTPRobotsTxt robots("NAVEKO/KVRDOWNLOADER/1.0 (INDY LIBRARY)");
  FUZZ_CHECK(robots.IsAllowed(url));
  robots.Parse(text);
  bool anyDisallow = false;
  for (const THTMLRobotsURLAllowed& rule : robots.AllowedList().Rules()) {
    FUZZ_CHECK(!rule.RulePath.empty());
    anyDisallow = anyDisallow || !rule.Allowed;
  }
  const bool allowed = robots.IsAllowed(url);
  if (!anyDisallow) FUZZ_CHECK(allowed);
  // A rule path that occurs nowhere in the URL cannot forbid it: with every rule gone
  // that does not occur in the decoded URL the answer stays the same.
  const std::string decoded = THTTPRobotsTxt::DecodePercent(url);
  bool anyMatch = false;
  for (const THTMLRobotsURLAllowed& rule : robots.AllowedList().Rules())
    anyMatch = anyMatch || decoded.find(rule.RulePath) != std::string::npos;
  if (!anyMatch) FUZZ_CHECK(allowed);

  // Reading replaces every rule, and the text ends at its first NUL.
  THTTPRobotsTxt again("NAVEKO/KVRDOWNLOADER/1.0 (INDY LIBRARY)");
  again.Parse("User-agent: *\nDisallow: /\n");
  again.Parse(text.substr(0, text.find('\0')));
  FUZZ_CHECK(SameRules(robots, again));
  FUZZ_CHECK(again.IsAllowed(url) == allowed);

  // The text helpers keep within their input.
  const std::string line = THTTPRobotsTxt::TrimLine(url);
  FUZZ_CHECK(line.size() <= url.size() && url.find(line) != std::string::npos);
  const std::string cut = THTTPRobotsTxt::CutComment(url);
  FUZZ_CHECK(url.starts_with(cut) && cut.find('#') == std::string::npos);
  FUZZ_CHECK(decoded.size() <= url.size());
  return 0;
}
