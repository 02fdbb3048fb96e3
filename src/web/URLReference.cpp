#include "web/URLReference.h"

#include <algorithm>

#include "web/PercentEncoding.h"

namespace {

constexpr size_t npos = std::string::npos;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct TParts {
  std::string Origin;  // scheme, "//" and authority
  std::string Path;
  bool HasQuery = false;
  std::string Query;
  bool HasFragment = false;
  std::string Fragment;
};

// Path, query and fragment of text from `from` on.
void SplitRest(const std::string& text, size_t from, TParts& parts) {
  const size_t hash = text.find('#', from);
  if (hash != npos) {
    parts.HasFragment = true;
    parts.Fragment = text.substr(hash + 1);
  }
  const std::string rest = text.substr(from, hash == npos ? npos : hash - from);
  const size_t question = rest.find('?');
  if (question != npos) {
    parts.HasQuery = true;
    parts.Query = rest.substr(question + 1);
  }
  parts.Path = rest.substr(0, question);
}

TParts SplitAbsolute(const std::string& url) {
  TParts parts;
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == npos ? 0 : scheme + 3;
  const size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
  parts.Origin = url.substr(0, hostEnd);
  SplitRest(url, hostEnd, parts);
  return parts;
}

// The segments that a browser reads as dots ("%2e", ".%2E") written as plain dots.
std::string PlainDotSegments(const std::string& path) {
  if (path.find('%') == npos) return path;
  std::string plain;
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    const std::string segment = path.substr(from, slash == npos ? npos : slash - from);
    const std::string dot = DotSegment(segment);
    plain += dot.empty() ? segment : dot;
    if (slash == npos) return plain;
    plain += '/';
    from = slash + 1;
  }
}

// The "." and ".." segments of a path applied, as a browser applies them: a ".." at the
// root stays there, and a path that ends in a dot segment keeps its final "/".
std::string RemoveDotSegments(const std::string& path) {
  std::string in = PlainDotSegments(path);
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.erase(0, 3);
    } else if (in.starts_with("./")) {
      in.erase(0, 2);
    } else if (in.starts_with("/./")) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      const size_t slash = out.rfind('/');
      out.resize(slash == npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      const size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

}  // namespace

bool HasURLScheme(const std::string& reference) {
  if (reference.empty() || !IsAlpha(reference[0])) return false;
  for (char c : reference) {
    if (c == ':') return true;
    if (!IsAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::string ResolveReference(const std::string& baseURL, const std::string& reference) {
  if (HasURLScheme(reference)) return reference;
  const TParts base = SplitAbsolute(baseURL);
  if (reference.starts_with("//")) {
    const size_t scheme = base.Origin.find("://");
    return (scheme == npos ? std::string() : base.Origin.substr(0, scheme + 1)) + reference;
  }
  TParts ref;
  SplitRest(reference, 0, ref);
  TParts result = ref;
  if (ref.Path.empty()) {
    result.Path = base.Path.empty() ? "/" : base.Path;
    if (!ref.HasQuery) {
      result.HasQuery = base.HasQuery;
      result.Query = base.Query;
    }
  } else if (ref.Path[0] == '/') {
    result.Path = RemoveDotSegments(ref.Path);
  } else {
    const size_t slash = base.Path.rfind('/');
    const std::string folder = slash == npos ? "/" : base.Path.substr(0, slash + 1);
    result.Path = RemoveDotSegments(folder + ref.Path);
  }
  std::string url = base.Origin + result.Path;
  if (result.HasQuery) url += "?" + result.Query;
  if (result.HasFragment) url += "#" + result.Fragment;
  return url;
}

TNVKHashedStringList SplitQueryBothSeparators(const std::string& query) {
  TNVKHashedStringList list;
  TURLElements elements;
  elements.Query = query;
  const TNVKHashedStringList pieces = TURLString::SplitQuery(elements, true);
  for (const std::string& piece : pieces.Strings()) {
    elements.Query = piece;
    const TNVKHashedStringList parts = TURLString::SplitQuery(elements, false);
    for (const std::string& part : parts.Strings()) list.Add(part);
  }
  return list;
}
