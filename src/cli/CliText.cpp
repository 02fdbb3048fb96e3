#include "cli/CliText.h"

#include <vector>

std::string Tr(const char* text) { return text; }

std::string TrArgs(const char* text, std::initializer_list<std::string> args) {
  const std::vector<std::string> values(args);
  const std::string format = Tr(text);
  std::string result;
  for (size_t i = 0; i < format.size(); ++i) {
    const size_t close = format.find('}', i);
    if (format[i] == '{' && close != std::string::npos && close > i + 1 && close < i + 5 &&
        format.find_first_not_of("0123456789", i + 1) == close) {
      const size_t number = std::stoul(format.substr(i + 1, close - i - 1));
      if (number >= 1 && number <= values.size()) {
        result += values[number - 1];
        i = close;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}

std::string TrCount(const char* singular, const char* plural, long long count) {
  return TrArgs(count == 1 ? singular : plural, {std::to_string(count)});
}
