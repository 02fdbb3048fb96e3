#pragma once
// naveko-cli's own texts as a test expects them on the terminal: UTF-8, in the language of
// the run (UseTestLocale), looked up as the program looks them up.

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliText.h"
#include "config/NVKTextCodec.h"

inline std::string TrU(const char* text) { return CP932ToUTF8(Tr(text)); }
// The arguments are CP932, as the program's own.
inline std::string TrArgsU(const char* text, std::initializer_list<std::string> args) {
  return CP932ToUTF8(TrArgs(text, args));
}
inline std::string TrCountU(const char* singular, const char* plural, long long count) {
  return CP932ToUTF8(TrCount(singular, plural, count));
}

// A usage error as naveko-cli writes it: its message and the hint, each on a line.
inline std::string UsageErrorU(const std::string& message) {
  return "naveko-cli: " + message + "\n" + TrU("Try 'naveko-cli --help' for more information.") +
         "\n";
}

// The summary's first line, of batches that skip no village as saved.
inline std::string SummaryOf(int saved, int refused, int failed, int passedOver, int stopped = 0) {
  return TrArgsU(
      "Summary: {1} saved, {2} skipped as saved, {3} refused, {4} failed, {5} stopped, {6}",
      {std::to_string(saved), "0", std::to_string(refused), std::to_string(failed),
       std::to_string(stopped),
       TrCount("{1} line passed over", "{1} lines passed over", passedOver)});
}

// The status line as it is drawn anew, its parts two blanks apart, and its parts.
inline std::string StatusLineU(std::initializer_list<std::string> parts) {
  std::string line = "\r\x1b[K";
  for (const std::string& part : parts) line += (line.size() > 4 ? "  " : "") + part;
  return line;
}
inline std::string N(int n) { return std::to_string(n); }
inline std::string VillageU(int vid) { return TrArgsU("village {1}", {N(vid)}); }
inline std::string DayU(int day, int days) { return TrArgsU("day {1} of {2}", {N(day), N(days)}); }
inline std::string RequestU(int n) { return TrArgsU("request {1}", {N(n)}); }
inline std::string RequestOfU(int n, int total) {
  return TrArgsU("request {1} of {2}", {N(n), N(total)});
}
inline std::string RequestOfAboutU(int n, int total) {
  return TrArgsU("request {1} of about {2}", {N(n), N(total)});
}
inline std::string NextInU(int s) { return TrArgsU("next in {1} s", {N(s)}); }
inline std::string EndsInU(int s) { return TrArgsU("ends in {1} s", {N(s)}); }
inline std::string SecondsLeftU(int s) { return TrArgsU("about {1} s left", {N(s)}); }

// True when one line of text reads as pattern, in which "{*}" stands for any text.
inline bool HasLine(const std::string& text, const std::string& pattern) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t at = pattern.find("{*}", from);
    parts.push_back(pattern.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 3;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = 0;
    bool matches = line.starts_with(parts.front());
    for (size_t i = 1; matches && i < parts.size(); ++i) {
      at = line.find(parts[i], at + parts[i - 1].size());
      matches = at != std::string::npos;
    }
    if (matches && line.ends_with(parts.back()) &&
        (parts.size() > 1 || line.size() == parts.front().size()))
      return true;
  }
  return false;
}
