#pragma once
// Expands a server's query format from naveko.ini with integer arguments. The format is
// outside input, so it is read here and never handed to a printf-family function.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, with width and
// precision digits or "*" (taken from the next argument); types "d" decimal, "u" the
// 32-bit unsigned value, "x" upper-case hexadecimal, in either letter case; "%%" is "%".
// Precision is the minimum number of digits. An index sets the argument taken, and the
// next placeholder takes the one after it. Surplus arguments are ignored.

#include <string>
#include <vector>

// Throws EConvertError when the format asks for more arguments than given, or for a kind
// other than an integer, or is cut off after a "%".
std::string ExpandQueryFormat(const std::string& format, const std::vector<int>& args);
