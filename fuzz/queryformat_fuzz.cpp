// The query formats of naveko.ini expanded with the job's numbers: any format either
// expands or fails with the conversion error, in bounded memory, and never reads an
// argument that is not there.

#include <climits>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "config/NVKSysUtils.h"
#include "engine/QueryFormat.h"

namespace {

bool Expand(const std::string& format, const std::vector<int>& args, std::string& out) {
  try {
    out = ExpandQueryFormat(format, args);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string format = fuzz::AsText(data, size);
  const bool literal = format.find('%') == std::string::npos;
  const bool starred = format.find('*') != std::string::npos;
  // The argument lists the job plan passes, and the same lengths with extreme values.
  const std::vector<std::vector<int>> lists = {
      {120}, {3, 200}, {3, 2, 200}, {INT_MIN}, {INT_MAX, -1}, {0, INT_MIN, INT_MAX}, {}};
  bool okBySize[4] = {false, false, false, false};
  bool seen[4] = {false, false, false, false};
  for (const std::vector<int>& args : lists) {
    std::string out;
    const bool ok = Expand(format, args, out);
    if (literal) FUZZ_CHECK(ok && out == format);
    if (!ok) {
      out.clear();
    } else {
      // Each placeholder writes at most the width cap of blanks and digits.
      FUZZ_CHECK(out.size() <= format.size() * 4200);
    }
    // Without "*" the numbers do not decide whether a format is good, only their count.
    const size_t n = args.size();
    if (!starred) {
      if (seen[n]) FUZZ_CHECK(okBySize[n] == ok);
      seen[n] = true;
      okBySize[n] = ok;
    }
  }
  return 0;
}
