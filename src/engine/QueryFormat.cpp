/*
 * Turns a server's query format and a list of integers into query text. One reader walks the
 * format, keeping a position in the text and another in the arguments, and both advance as
 * placeholders are met. The two day queries join the server's format parts with "&" and expand
 * them in one go, so the parts draw on a shared argument list.
 */
#include "engine/QueryFormat.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/NVKChars.h"
#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"

namespace {

// Limits widths and precisions, and also an argument index written in digits.
constexpr int MaxWidth = 4096;
// Rows asked of the server for every page.
constexpr int RowCount = 200;

// Holds references to the format and the arguments, so it must not outlive them. The positions are
// not reset, so one object serves one expansion.
class TFormatReader {
 public:
  TFormatReader(const std::string& format, const std::vector<int>& args)
      : FFormat(format), FArgs(args) {}

  std::string Expand() {
    std::string out;
    while (FPos < FFormat.size()) {
      char c = FFormat[FPos++];
      if (c != '%') {
        out += c;
      } else if (Peek() == '%') {
        ++FPos;
        out += '%';
      } else {
        out += Placeholder();
      }
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const { throw EConvertError(FormatS(SInvalidQueryFormat, FFormat)); }

  // A zero character stands for the end, so callers need no bounds check of their own.
  char Peek() const { return FPos < FFormat.size() ? FFormat[FPos] : '\0'; }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  int NextArg() {
    if (FArgIndex >= FArgs.size()) Fail();
    return FArgs[FArgIndex++];
  }

  // Digits, or "*" for the next argument; nothing when neither stands here. A width or
  // precision beyond any sensible query is refused rather than allocated.
  std::optional<int> Number() {
    if (Peek() == '*') {
      ++FPos;
      return NextArg();
    }
    if (!IsDigit(Peek())) return std::nullopt;
    int n = 0;
    while (IsDigit(Peek())) {
      n = n * 10 + (FFormat[FPos++] - '0');
      // Checking after each digit also prevents overflow: n is at most 4096 before a step, so at
      // most 40969 after it.
      if (n > MaxWidth) Fail();
    }
    return n;
  }

  std::string Placeholder() {
    // This number may be an index or a width; only a following ":" decides. In "%1:5d" the 1
    // selects the second argument and the 5 is the width.
    std::optional<int> n = Number();
    if (Peek() == ':') {
      ++FPos;
      if (!n || *n < 0) Fail();
      FArgIndex = static_cast<size_t>(*n);
      n = Number();
    }
    bool left = false;
    if (!n && Peek() == '-') {
      ++FPos;
      left = true;
      n = Number();
    }
    // Number limits digits but not a value taken through "*", hence the cap here. A negative value
    // passes and adds no padding.
    int width = std::min(n.value_or(0), MaxWidth);
    int precision = 0;
    if (Peek() == '.') {
      ++FPos;
      precision = std::min(Number().value_or(0), MaxWidth);
    }
    char type = Peek();
    if (type == '\0') Fail();
    ++FPos;
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    if (type != 'd' && type != 'u' && type != 'x') Fail();
    // Arguments for "*" have been taken by now, so they precede the value: "%*d" with 5 and 42
    // gives 42 after three blanks.
    return Pad(Digits(type, NextArg(), precision), width, left);
  }

  static std::string Digits(char type, int value, int precision) {
    bool negative = type == 'd' && value < 0;
    // Widening before the negation matters for the lowest int, which has no positive counterpart
    // in 32 bits. For "u", -1 becomes 4294967295.
    uint64_t magnitude = negative ? -static_cast<int64_t>(value) : static_cast<uint32_t>(value);
    unsigned base = type == 'x' ? 16 : 10;
    std::string digits;
    do {
      digits.insert(digits.begin(), HexDigitChar(static_cast<unsigned>(magnitude % base)));
      magnitude /= base;
    } while (magnitude != 0);
    // The sign is not counted: -7 with precision 3 gives "-007".
    if (precision > static_cast<int>(digits.size()))
      digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  static std::string Pad(const std::string& text, int width, bool left) {
    if (width <= static_cast<int>(text.size())) return text;
    std::string blanks(width - text.size(), ' ');
    return left ? text + blanks : blanks + text;
  }

  const std::string& FFormat;
  const std::vector<int>& FArgs;
  size_t FPos = 0;
  size_t FArgIndex = 0;
};

}  // namespace

std::string ExpandQueryFormat(const std::string& format, const std::vector<int>& args) {
  return TFormatReader(format, args).Expand();
}

std::string DayPageQuery(const TKVRServer& server, int turn, int page) {
  return ExpandQueryFormat(server.QueryTurn + "&" + server.QueryPageNo + "&" + server.QueryRow,
                           {turn, page, RowCount});
}

std::string DayQuery(const TKVRServer& server, int turn) {
  // Without a page number the row count is the second argument here, not the third as in
  // DayPageQuery.
  return ExpandQueryFormat(server.QueryTurn + "&" + server.QueryRow, {turn, RowCount});
}

std::string QueryFormatError(const TKVRServer& server) {
  try {
    // A trial expansion with sample numbers; the texts are dropped and no request is sent.
    DayPageQuery(server, 1, 1);
    DayQuery(server, 1);
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "";
}
