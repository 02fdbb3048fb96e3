#pragma once
// The grammar of a batch file, which the desktop's runner and naveko-cli share: its lines,
// and each line read into a typed one. Where the two read a file differently, the caller
// says so with its rules.

#include <string>
#include <vector>

struct TBatchRules {
  // A line of blanks is passed over; otherwise only an empty line is, and a line of blanks
  // is read as a short-form line.
  bool PassOverBlankLines;
  // A UTF-8 byte-order mark before the first line is taken off; otherwise it belongs to
  // the line.
  bool PassOverByteOrderMark;
};

struct TBatchLine {
  enum class TKind {
    PassOver,  // nothing to carry out: an empty line, or one of blanks by the rules
    Get,       // "!GET ID,VID", or the short form "ID,VID"
    Mini,      // "!MINI"
    Restore,   // "!RESTORE"
    Exit,      // "!EXIT"
    Unknown,   // a line that begins with "!" and is none of the commands
  };
  TKind Kind = TKind::PassOver;
  // The line in its long form ("!GET " put before a short-form line), in its own letter
  // case; the command words are recognised in upper case.
  std::string Text;
  // Get: the ID, from the sixth character of Text up to the first "," from there on (empty
  // without one); the village number's text, after that "," (the whole of Text without one).
  std::string ID;
  std::string NumberText;
  bool HasComma = false;
};

struct TBatchFile {
  std::vector<std::string> Lines;  // in file order, blank ones included; CP932
  bool ByteOrderMark = false;      // a byte-order mark was taken off the first line
};

// The lines of a batch file's bytes; a line ends at CR, LF or CR LF.
TBatchFile ReadBatchFile(const std::string& bytes, const TBatchRules& rules);
TBatchLine ReadBatchLine(const std::string& line, const TBatchRules& rules);
