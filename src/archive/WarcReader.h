// Reading a WARC file back: gzip members one after another, each holding WARC records.
#pragma once

#include <string>
#include <vector>

#include "archive/WarcRecord.h"
#include "config/NVKSysUtils.h"

// A WARC file that cannot be read; the message names the record and its offset.
class EBadWarc : public Exception {
 public:
  using Exception::Exception;
};

struct TWarcReadRecord : TWarcRecord {
  int Number = 0;        // 1 for the first record of the file
  long long Offset = 0;  // of its gzip member in the file
  long long End = 0;     // the offset just after its gzip member
};

// How a cut-off end is taken.
enum class TWarcEnd {
  Whole,  // every byte must belong to a whole record: EBadWarc otherwise
  CutOff  // reading stops at the first member that is not whole (a file a kill left)
};

// The records of a WARC file's bytes (gzip members, or uncompressed records).
std::vector<TWarcReadRecord> ReadWarcRecords(const std::string& bytes,
                                             TWarcEnd end = TWarcEnd::Whole);
// The same for the file at path (CP932); EBadWarc also when it cannot be read.
std::vector<TWarcReadRecord> ReadWarcFile(const std::string& path, TWarcEnd end = TWarcEnd::Whole);
