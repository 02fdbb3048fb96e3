// The one place where texts change between CP932 and UTF-8.
#pragma once

#include <string>

// A byte that is no CP932 character becomes U+FFFD.
std::string CP932ToUTF8(const std::string& text);
// A character that CP932 cannot hold, or a byte that is no UTF-8, becomes "?".
std::string UTF8ToCP932(const std::string& text);
