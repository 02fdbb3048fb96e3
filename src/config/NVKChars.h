#pragma once
// Byte classes of the texts the program reads and writes.

#include <string>

// The value of a hexadecimal digit in either letter case, or -1.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The upper-case hexadecimal digit of a value from 0 to 15.
inline char HexDigitChar(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

// CR or LF: a text that holds one would end a line of a file or a request head.
inline bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}
