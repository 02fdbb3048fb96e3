#include "web/NVKWebUtils.h"

#include <limits>

#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Splits text at every occurrence of sep; n separators give n + 1 pieces.
std::vector<std::string> SplitAt(const std::string& text, const std::string& sep) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(sep, start)) != npos; start = at + sep.size())
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string Join(const std::vector<std::string>& pieces, char sep) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += sep;
    text += pieces[i];
  }
  return text;
}

// The found record holds 32-bit positions; a find whose end lies beyond them
// counts as none rather than as a wrapped position.
bool FitsPosition(std::size_t index) {
  return index < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

void TURLElements::Clear() { *this = TURLElements(); }

void TNVKHashedStringList::Add(const std::string& line) {
  FStrings.push_back(line);
  std::size_t eq = line.find('=');
  if (eq != npos) FIndex[UpperCase(line.substr(0, eq))] = FStrings.size() - 1;
}

std::string TNVKHashedStringList::ParamValue(const std::string& name) const {
  auto it = FIndex.find(UpperCase(name));
  if (it == FIndex.end()) return std::string();
  const std::string& line = FStrings[it->second];
  return line.substr(line.find('=') + 1);
}

TURLElements TURLString::Split() const {
  TURLElements e;
  std::size_t s = 0;
  std::size_t scheme = Value.find("://");
  if (scheme != npos) {
    s = scheme + 3;
    e.Protocol = Value.substr(0, s);
  }

  // "/" ends the host first; "?" and "#" only when no "/" follows.
  std::string rest;
  std::size_t end = Value.find('/', s);
  if (end != npos) {
    rest = Value.substr(end + 1);
  } else if ((end = Value.find('?', s)) != npos || (end = Value.find('#', s)) != npos) {
    rest = Value.substr(end);
  }
  e.Host = Value.substr(s, end == npos ? npos : end - s);

  std::size_t colon = e.Host.find(':');
  if (colon != npos) {
    e.Port = e.Host.substr(colon + 1);
    e.Host.resize(colon);
  }

  std::size_t question = rest.find('?');
  if (question != npos) {
    e.Path = rest.substr(0, question);
    rest.erase(0, question + 1);
  }
  std::size_t hash = rest.find('#');
  if (hash != npos) {
    e.Fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  (question != npos ? e.Query : e.Path) = rest;
  return e;
}

TURLElements TURLString::SetURL(const std::string& url) {
  Value = url;
  return Split();
}

void TURLString::Build(const TURLElements& e) {
  Value = e.Protocol + e.Host;
  if (!e.Port.empty()) Value += ":" + e.Port;
  Value += "/" + e.Path;
  if (!e.Query.empty()) Value += "?" + e.Query;
  if (!e.Fragment.empty()) Value += "#" + e.Fragment;
}

std::string TURLString::Compose(const TURLElements& elements) {
  Build(elements);
  return Value;
}

std::string TURLString::NormalizePath(const std::string& path) {
  // A ".." pops whatever stands before it, another ".." included, and stays only when
  // nothing does.
  bool climbed = false;
  std::string result = Join(ApplyDotSegments(SplitAt(path, "/"), true, climbed), '/');
  if (!path.empty() && path.back() == '/') result += '/';
  return result;
}

std::string TURLString::Normalize(TURLElements elements) {
  if (elements.Protocol.empty()) elements.Protocol = "http://";
  elements.Path = NormalizePath(elements.Path);
  return Compose(elements);
}

std::string TURLString::NormalizeText(const std::string& url) { return Normalize(SetURL(url)); }

std::string TURLString::BaseDirectory(TURLElements elements) {
  elements.Query.clear();
  elements.Fragment.clear();
  std::size_t slash = elements.Path.rfind('/');
  elements.Path.resize(slash == npos ? 0 : slash + 1);
  return Normalize(elements);
}

TURLElements SplitURL(const std::string& url) { return TURLString().SetURL(url); }

std::string NormalizeURL(const TURLElements& elements) { return TURLString().Normalize(elements); }

std::string NormalizeURLText(const std::string& url) { return TURLString().NormalizeText(url); }

std::string URLBaseDirectory(const TURLElements& elements) {
  return TURLString().BaseDirectory(elements);
}

TNVKHashedStringList TURLString::SplitQuery(const TURLElements& elements, bool AmpEntity) {
  TNVKHashedStringList list;
  for (const std::string& piece : SplitAt(elements.Query, AmpEntity ? "&amp;" : "&"))
    list.Add(piece);
  return list;
}

std::vector<std::string> ApplyDotSegments(const std::vector<std::string>& segments,
                                          bool keepUnmatched, bool& climbed) {
  std::vector<std::string> kept;
  for (const std::string& segment : segments) {
    if (segment == ".." && !kept.empty()) {
      kept.pop_back();
    } else if (segment == "..") {
      climbed = true;
      if (keepUnmatched) kept.push_back(segment);
    } else if (segment != "." && !segment.empty()) {
      kept.push_back(segment);
    }
  }
  return kept;
}

std::vector<std::string> SplitPathSegments(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '\\') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
      // No CP932 character has a "/" as its second byte; the file system's conversion
      // takes one after a lead byte as a separator too.
      if (IsCP932LeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size() &&
          text[i + 1] != '/')
        pieces.back() += text[++i];
    }
  }
  return pieces;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string SlashToBackslash(const std::string& text) {
  return Join(SplitPathSegments(text), '\\');
}

std::string BackslashToSlash(const std::string& text) { return Join(SplitPathSegments(text), '/'); }

void ClearHTMLElement(THTMLElement& Element) {
  Element.Position = 0;
  Element.Length = 0;
  Element.Text.clear();
  Element.InnerText.clear();
}

// Indices below are 0-based; the record gets them 1-based.
void FindHTMLElement(const std::string& TagName, bool WithCloseTag, const std::string& Text,
                     int StartPos, THTMLElement& Element) {
  ClearHTMLElement(Element);
  if (StartPos < 1) return;
  const std::string open = "<" + TagName;
  std::size_t p1 = Text.find(open, static_cast<std::size_t>(StartPos) - 1);
  if (p1 == npos) return;
  const std::string close = WithCloseTag ? "</" + TagName : ">";
  std::size_t p2 = Text.find(close, p1 + 1);
  if (p2 == npos || !FitsPosition(p2 + close.size())) return;

  std::size_t length = (p2 - p1) + close.size() + 1;
  Element.Position = static_cast<std::int32_t>(p1 + 1);
  Element.Length = static_cast<std::int32_t>(length);
  Element.Text = Text.substr(p1, length);
  if (WithCloseTag) {
    // With no ">" at all the content runs from the start of the text.
    std::size_t gt = Text.find('>', p1);
    std::size_t inner = gt == npos ? 0 : gt + 1;
    if (inner < p2) Element.InnerText = Text.substr(inner, p2 - inner);
  }
}

void FindHTMLAttribute(const std::string& AttrName, const std::string& Text,
                       THTMLElement& Element) {
  ClearHTMLElement(Element);
  const std::string key = AttrName + "=\"";
  std::size_t a = Text.find(key);
  if (a == npos) return;
  std::size_t b = a + key.size();
  std::size_t c = Text.find('"', b);
  if (c == npos || !FitsPosition(c)) return;
  Element.Position = static_cast<std::int32_t>(b + 1);
  Element.Length = static_cast<std::int32_t>(c - b);
  Element.Text = Text.substr(b, c - b);
}
