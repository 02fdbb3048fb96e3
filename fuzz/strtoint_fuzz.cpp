// The integer conversion of village numbers, ports, batch lines and countdowns, checked
// against a plain reading of its rules with the standard library.

#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "config/NVKSysUtils.h"

namespace {

// Blanks, a sign, then decimal digits, or hex digits after "$", "x" or "0x".
bool Reference(const std::string& text, int& value) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (text.compare(i, 1, "$") == 0 || text.compare(i, 1, "x") == 0 ||
      text.compare(i, 1, "X") == 0) {
    base = 16;
    i += 1;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  const std::string digits = text.substr(i);
  if (digits.empty()) return false;
  for (char c : digits) {
    const bool ok =
        base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    if (!ok) return false;
  }
  uint64_t magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFull) return false;
    const uint32_t bits = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                        : static_cast<int64_t>(magnitude));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::AsText(data, size);
  int value = 12345;
  const bool ok = TryStrToInt(text, value);
  int expected = 0;
  FUZZ_CHECK(ok == Reference(text, expected));
  if (ok) FUZZ_CHECK(value == expected);
  FUZZ_CHECK(StrToIntDef(text, -7) == (ok ? value : -7));
  try {
    FUZZ_CHECK(StrToInt(text) == value && ok);
  } catch (const EConvertError& e) {
    FUZZ_CHECK(!ok);
    // The message names the text that failed.
    FUZZ_CHECK(e.Message.find(text) != std::string::npos);
  }
  // Every value written in decimal reads back.
  if (ok) FUZZ_CHECK(StrToInt(std::to_string(value)) == value);
  return 0;
}
