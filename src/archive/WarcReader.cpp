/*
 * Turns the bytes of a WARC file into records, keeping for each its number and the place of its
 * gzip member. ReadWarcRecords walks the members: Inflate unpacks one and tells where the next
 * begins, and ParseRecords splits the unpacked text. A member counts as a whole or not at all, and
 * the TWarcEnd argument decides whether a broken one throws or ends the reading. Input without the
 * gzip signature is parsed directly as one text.
 */
#include "archive/WarcReader.h"

#include <zlib.h>

#include <cstdlib>

#include "config/NVKResourceString.h"

namespace {

// One gzip member from bytes at offset; its end in `next`. False when it is not whole.
bool Inflate(const std::string& bytes, size_t offset, std::string& out, size_t& next) {
  // inflate stops at the end of one member even when more bytes follow, so total_in leads to the
  // next member. Input that runs out gives a result other than Z_STREAM_END and hence false.
  // Whatever was unpacked until then stays in out, and the caller discards it.
  z_stream stream{};
  // 16 + 15 window bits make zlib expect a gzip header and trailer.
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
  stream.avail_in = static_cast<uInt>(bytes.size() - offset);
  char buffer[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  next = offset + stream.total_in;
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

// The records of text (uncompressed) from `at` on, appended to records; false at the first
// one that is not whole.
bool ParseRecords(const std::string& text, long long offset, int& number,
                  std::vector<TWarcReadRecord>& records) {
  size_t at = 0;
  while (at < text.size()) {
    TWarcReadRecord record;
    // Counted before parsing, so on failure number already includes the broken record; the caller
    // puts it back.
    record.Number = ++number;
    record.Offset = offset;
    const size_t headEnd = text.find("\r\n\r\n", at);
    if (headEnd == std::string::npos || text.compare(at, 7, "WARC/1.") != 0) return false;
    size_t line = text.find("\r\n", at) + 2;
    long long length = -1;
    // The last field's line end begins at headEnd, so line reaches headEnd + 2 after it and the
    // loop stops.
    while (line < headEnd + 2) {
      const size_t end = text.find("\r\n", line);
      const std::string field = text.substr(line, end - line);
      line = end + 2;
      const size_t colon = field.find(':');
      if (colon == std::string::npos) return false;
      const std::string name = Trim(field.substr(0, colon));
      const std::string value = Trim(field.substr(colon + 1));
      // Kept out of Fields, since Serialize writes the length itself from the block.
      if (UpperCase(name) == "CONTENT-LENGTH") {
        char* digitsEnd = nullptr;
        length = std::strtoll(value.c_str(), &digitsEnd, 10);
        if (value.empty() || *digitsEnd != '\0' || length < 0) return false;
      } else {
        record.Fields.emplace_back(name, value);
      }
    }
    const size_t block = headEnd + 4;
    // The length is checked against the text left before it is used as an offset. A record without
    // Content-Length still has -1 here and is refused.
    if (length < 0 || static_cast<unsigned long long>(length) > text.size() - block ||
        text.compare(block + length, 4, "\r\n\r\n") != 0)
      return false;
    record.Block = text.substr(block, length);
    records.push_back(std::move(record));
    at = block + length + 4;
  }
  return true;
}

}  // namespace

std::vector<TWarcReadRecord> ReadWarcRecords(const std::string& bytes, TWarcEnd end) {
  std::vector<TWarcReadRecord> records;
  int number = 0;
  const bool gzip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                    static_cast<unsigned char>(bytes[1]) == 0x8B;
  // Expects number to be the count of records before the failure. If the second member, at offset
  // 700, is broken and the first held one record, number is 1 and the message names record 2 at
  // 700.
  const auto bad = [&](size_t offset) {
    if (end == TWarcEnd::CutOff) return records;
    throw EBadWarc(FormatS(SWarcBadRecord, std::to_string(number + 1), std::to_string(offset)));
  };
  if (!gzip) {
    // Uncompressed records all get Offset 0 and keep End at 0. With CutOff, those parsed before
    // the broken one are returned.
    if (!ParseRecords(bytes, 0, number, records)) {
      --number;
      return bad(0);
    }
    return records;
  }
  for (size_t offset = 0; offset < bytes.size();) {
    std::string text;
    size_t next = offset;
    const size_t count = records.size();
    const int numberBefore = number;
    if (!Inflate(bytes, offset, text, next) ||
        !ParseRecords(text, static_cast<long long>(offset), number, records)) {
      // Drops records that the broken member yielded before it failed.
      records.resize(count);
      number = numberBefore;
      return bad(offset);
    }
    for (size_t i = count; i < records.size(); ++i) records[i].End = static_cast<long long>(next);
    offset = next;
  }
  return records;
}

std::vector<TWarcReadRecord> ReadWarcFile(const std::string& path, TWarcEnd end) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw EBadWarc(FormatS(SWarcUnreadable, path));
  return ReadWarcRecords(*bytes, end);
}
