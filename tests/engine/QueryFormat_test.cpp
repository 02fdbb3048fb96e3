/*
 * Runs ExpandQueryFormat over two tables: formats that expand to a given text, and formats that
 * must raise EConvertError. Both tables use the same record, which PrintTo turns into plain ASCII
 * for the test output.
 */
#include "engine/QueryFormat.h"

#include <gtest/gtest.h>

#include <string_view>

#include "config/NVKSysUtils.h"

namespace {

struct TExpansion {
  const char* Format;
  std::vector<int> Args;
  const char* Expected;
};

// The case in a test's name: the format, its bytes outside ASCII as hex, and the arguments.
void PrintTo(const TExpansion& c, std::ostream* os) {
  *os << '"';
  // The bytes are read as unsigned, because a byte from 0x80 up could be negative as plain char
  // and would then give a negative index into the hex digits.
  for (const unsigned char ch : std::string_view(c.Format)) {
    if (ch >= 0x20 && ch < 0x7F) {
      *os << ch;
    } else {
      *os << "\\x"
          << "0123456789ABCDEF"[ch >> 4] << "0123456789ABCDEF"[ch & 15];
    }
  }
  *os << '"';
  for (int arg : c.Args) *os << ' ' << arg;
}

class QueryFormatExpands : public testing::TestWithParam<TExpansion> {};

TEST_P(QueryFormatExpands, AsFormattedOutput) {
  EXPECT_EQ(ExpandQueryFormat(GetParam().Format, GetParam().Args), GetParam().Expected);
}

// Surplus arguments are ignored. A precision counts digits without the sign, so "%.3d" makes -7
// into "-007", and "*" takes the width from the arguments. An index also moves the position: after
// "%0:d" the plain "%d" takes argument 1, which is 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryFormatExpands,
    testing::Values(TExpansion{"turn=%d&move=page&pageno=%d&row=%d",
                               {0, 1, 200},
                               "turn=0&move=page&pageno=1&row=200"},
                    // A format part without placeholder lets the next one take its argument.
                    TExpansion{"turn=%d&move=page&row=%d", {0, 1, 200}, "turn=0&move=page&row=1"},
                    TExpansion{"t=%d", {-3, 200}, "t=-3"}, TExpansion{"", {1}, ""},
                    TExpansion{"a=100%%&b=%d", {7}, "a=100%&b=7"}, TExpansion{"%D", {5}, "5"},
                    TExpansion{"[%4d]", {42}, "[  42]"}, TExpansion{"[%-4d]", {42}, "[42  ]"},
                    TExpansion{"[%.3d]", {7}, "[007]"}, TExpansion{"[%.3d]", {-7}, "[-007]"},
                    TExpansion{"[%6.3d]", {7}, "[   007]"}, TExpansion{"[%*d]", {3, 1}, "[  1]"},
                    TExpansion{"%x", {255}, "FF"}, TExpansion{"%u", {-1}, "4294967295"},
                    TExpansion{"%x", {-1}, "FFFFFFFF"},
                    TExpansion{"%1:d-%0:d-%d", {10, 20}, "20-10-20"},
                    TExpansion{"%d", {-2147483647 - 1}, "-2147483648"},
                    // Bytes of CP932 characters are copied as they stand.
                    TExpansion{"\x93\xfa=%d", {2}, "\x93\xfa=2"}));

class QueryFormatFails : public testing::TestWithParam<TExpansion> {};

TEST_P(QueryFormatFails, WithTheFormatInTheMessage) {
  try {
    ExpandQueryFormat(GetParam().Format, GetParam().Args);
    FAIL() << "expanded " << GetParam().Format;
  } catch (const EConvertError& e) {
    // The message must quote the whole format, so that a user can find the faulty setting.
    EXPECT_NE(e.Message.find(GetParam().Format), std::string::npos) << e.Message;
  }
}

// "%2:d" fails because indexes start at 0 and two arguments end at 1. "%*d" fails because the
// width uses up the only argument. Expected stays empty, as nothing is expanded.
INSTANTIATE_TEST_SUITE_P(Cases, QueryFormatFails,
                         testing::Values(TExpansion{"a=%d&b=%d&c=%d", {1, 2}, ""},
                                         TExpansion{"a=%s", {1}, ""}, TExpansion{"a=%f", {1}, ""},
                                         TExpansion{"a=%n", {1}, ""}, TExpansion{"a=%", {1}, ""},
                                         TExpansion{"a=%5", {1}, ""},
                                         TExpansion{"%2:d", {1, 2}, ""}, TExpansion{"%*d", {3}, ""},
                                         TExpansion{"%99999d", {1}, ""}));

}  // namespace
