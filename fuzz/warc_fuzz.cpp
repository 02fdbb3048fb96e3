// The WARC reader that verify and a resumed job use, on any bytes: it reads the records or
// raises EBadWarc, never more; read as a kill left a file, it never raises and gives the
// records of the whole reading that came before the failure; what it read is written and
// read back the same.
//
// Input: a WARC file's bytes, gzip members or uncompressed records.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "archive/WarcDigest.h"
#include "archive/WarcReader.h"
#include "archive/WarcWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::AsText(data, size);
  const std::vector<TWarcReadRecord> cut = ReadWarcRecords(bytes, TWarcEnd::CutOff);
  std::vector<TWarcReadRecord> whole;
  bool read = true;
  try {
    whole = ReadWarcRecords(bytes);
  } catch (const EBadWarc&) {
    read = false;
  }
  if (read) FUZZ_CHECK(whole.size() == cut.size());

  std::string again;
  for (const TWarcReadRecord& record : cut) {
    HTTPPayload(record.Block);
    again += GzipMember(record.Serialize());
  }
  const std::vector<TWarcReadRecord> back = ReadWarcRecords(again);
  FUZZ_CHECK(back.size() == cut.size());
  for (size_t i = 0; i < back.size(); ++i)
    FUZZ_CHECK(back[i].Block == cut[i].Block && back[i].Fields == cut[i].Fields);
  return 0;
}
