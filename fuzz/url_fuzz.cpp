// URL texts from pages, settings and redirects: splitting, composing, normalising and
// reducing to the directory accept every text, and their results keep their shape.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"
#include "web/NVKWebUtils.h"
#include "web/PercentEncoding.h"

namespace {

bool SameElements(const TURLElements& a, const TURLElements& b) {
  return a.Protocol == b.Protocol && a.Host == b.Host && a.Port == b.Port && a.Path == b.Path &&
         a.Query == b.Query && a.Fragment == b.Fragment;
}

std::string Join(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? separator : "") + lines[i];
  return text;
}

bool HasDotSegment(const std::string& path) {
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    const std::string segment = path.substr(from, slash - from);
    if (segment == "." || (segment == ".." && from > 0)) return true;
    if (slash == std::string::npos) return false;
    from = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::AsText(data, size);
  TURLString url;
  const TURLElements e = url.SetURL(text);
  FUZZ_CHECK(url.Value == text);

  // Every byte of the six texts comes from the input, and the separators they lose are
  // exactly the ones that Build puts back.
  FUZZ_CHECK(e.Protocol.empty() || e.Protocol.ends_with("://"));
  FUZZ_CHECK(e.Protocol.empty() || text.starts_with(e.Protocol));
  FUZZ_CHECK(e.Protocol.find("://") == e.Protocol.size() - 3 || e.Protocol.empty());
  FUZZ_CHECK(e.Host.find('/') == std::string::npos && e.Host.find(':') == std::string::npos);
  FUZZ_CHECK(e.Port.find('/') == std::string::npos);
  FUZZ_CHECK(e.Path.find('?') == std::string::npos);
  FUZZ_CHECK(e.Protocol.size() + e.Host.size() + e.Port.size() + e.Path.size() + e.Query.size() +
                 e.Fragment.size() <=
             text.size());

  // Composing and splitting again gives the same six texts, except after an empty query:
  // Build writes no "?" then, so a "#" in the path starts a fragment, and a "?" in the
  // fragment starts a query.
  TURLString again;
  const std::string built = again.Compose(e);
  FUZZ_CHECK(again.Value == built);
  const bool stable = !e.Query.empty() || (e.Path.find('#') == std::string::npos &&
                                           e.Fragment.find('?') == std::string::npos);
  if (stable) FUZZ_CHECK(SameElements(again.SetURL(built), e));

  // A normalised path holds no "." segment and no ".." but a leading one, and normalising
  // it again changes nothing.
  const std::string path = TURLString::NormalizePath(e.Path);
  FUZZ_CHECK(path.size() <= e.Path.size() + 1);
  FUZZ_CHECK(!HasDotSegment(path));
  FUZZ_CHECK(TURLString::NormalizePath(path) == path);

  const std::string normal = url.Normalize(e);
  FUZZ_CHECK(normal.starts_with(e.Protocol.empty() ? "http://" : e.Protocol));
  FUZZ_CHECK(url.NormalizeText(text) == normal);
  if (stable) FUZZ_CHECK(url.NormalizeText(normal) == normal);

  // The directory has neither query nor fragment and is its own directory (unless a "#"
  // in the path starts a fragment once the query is gone).
  const std::string base = url.BaseDirectory(e);
  if (e.Path.find('#') == std::string::npos) {
    const TURLElements b = url.SetURL(base);
    FUZZ_CHECK(b.Query.empty() && b.Fragment.empty());
    FUZZ_CHECK(b.Path.empty() || b.Path.back() == '/');
    FUZZ_CHECK(url.BaseDirectory(b) == base);
  }

  // The query lines put together with their separator give the query back.
  for (bool amp : {true, false}) {
    const TNVKHashedStringList query = TURLString::SplitQuery(e, amp);
    FUZZ_CHECK(Join(query.Strings(), amp ? "&amp;" : "&") == e.Query);
    // The hash index agrees with a plain scan for the last line of that name.
    for (const std::string& line : query.Strings()) {
      if (query.Count() > 64) break;  // the scan is quadratic
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = UpperCase(line.substr(0, eq));
      std::string expected;
      for (const std::string& other : query.Strings()) {
        const size_t at = other.find('=');
        if (at != std::string::npos && UpperCase(other.substr(0, at)) == name)
          expected = other.substr(at + 1);
      }
      FUZZ_CHECK(query.ParamValue(line.substr(0, eq)) == expected);
    }
  }

  // Every "/" becomes a "\\"; the "\\" that end double-byte characters stay as they are.
  const std::string back = SlashToBackslash(text);
  FUZZ_CHECK(back.size() == text.size() && back.find('/') == std::string::npos);
  const std::string slash = BackslashToSlash(text);
  FUZZ_CHECK(slash.size() == text.size() && SplitPathSegments(slash) == SplitPathSegments(text));

  // A decoded name gains no separator and no NUL, so it stays one segment of its folder; and
  // the reference written for a name leads a browser back to it.
  for (const std::string& segment : SplitPathSegments(e.Path)) {
    const std::string name = DecodePathSegment(segment);
    FUZZ_CHECK(SplitPathSegments(name).size() == 1 && name.find('\0') == std::string::npos);
    if (UTF8ToCP932(CP932ToUTF8(name)) == name)
      FUZZ_CHECK(BrowserFileName(FileReferencePath(name)) == name);
  }
  return 0;
}
