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

struct TKVRServer;

// Throws EConvertError when the format asks for more arguments than given, or for a kind
// other than an integer, or is cut off after a "%".
std::string ExpandQueryFormat(const std::string& format, const std::vector<int>& args);

// The queries that a job asks of a server for day `turn`: one page of the day, and the
// whole day (its memo and history pages), with the row count 200. Throw as ExpandQueryFormat.
std::string DayPageQuery(const TKVRServer& server, int turn, int page);
std::string DayQuery(const TKVRServer& server, int turn);
// The message with which the server's query formats would stop a job; empty when none would.
std::string QueryFormatError(const TKVRServer& server);
