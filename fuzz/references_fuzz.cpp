// The scans of a saved page and a style sheet for their references, and the resolution of
// a reference against a page's URL.
//
// Input: the base URL line, then the text, read both as a page and as a style sheet.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "archive/VillageCheck.h"
#include "web/StyleSheetScan.h"
#include "web/URLReference.h"

namespace {

// Each reference stands where the scan says, so that it can be replaced in place (a value
// written with escapes or character references means its Value), and the references come
// in document order without overlapping.
void CheckInPlace(const std::string& text, const std::vector<TFileReference>& refs) {
  int end = 0;
  for (const TFileReference& ref : refs) {
    FUZZ_CHECK(ref.Position >= 1 && ref.Length >= 0);
    FUZZ_CHECK(static_cast<size_t>(ref.Position - 1 + ref.Length) <= text.size());
    const std::string written = text.substr(ref.Position - 1, ref.Length);
    if (written.find_first_of("\\&") == std::string::npos) FUZZ_CHECK(written == ref.Value);
    FUZZ_CHECK(ref.Position >= end);
    end = ref.Position + ref.Length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::AsText(data, size);
  const std::string base = "http://" + fuzz::CutLine(text);
  CheckInPlace(text, StyleSheetReferences(text));
  const std::vector<TFileReference> refs = PageReferences(text);
  CheckInPlace(text, refs);
  for (const TFileReference& ref : refs) {
    const std::string url = ResolveReference(base, ref.Value);
    // A reference without a scheme stays on the page's server.
    if (!HasURLScheme(ref.Value) && !ref.Value.starts_with("//"))
      FUZZ_CHECK(url.starts_with(base.substr(0, base.find_first_of("/?#", 7))));
    (void)ReferenceTarget("/saved/village/", ref.Value);
  }
  return 0;
}
