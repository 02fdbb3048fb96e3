#include "config/NVKTextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

// Length of the well-formed UTF-8 sequence at p, or 0 when it is none.
size_t UTF8SequenceLength(const char* p, size_t left) {
  const auto lead = static_cast<unsigned char>(*p);
  size_t len = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (len == 0 || len > left) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

// Converts with iconv; at a byte sequence that does not convert, `skip` says
// how many input bytes to pass over, and `replacement` stands in their place.
template <typename Skip>
std::string Convert(const char* to, const char* from, const std::string& text,
                    const std::string& replacement, Skip skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv cannot convert between CP932 and UTF-8");
  }
  std::string out;
  out.reserve(text.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end of the text.
    size_t n = errno == EINVAL ? inLeft : skip(in, inLeft);
    out += replacement;
    in += n;
    inLeft -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string CP932ToUTF8(const std::string& text) {
  return Convert("UTF-8", "CP932", text, "\xEF\xBF\xBD", [](const char*, size_t) { return 1; });
}

std::string UTF8ToCP932(const std::string& text) {
  // A well-formed character that CP932 lacks is passed over whole.
  return Convert("CP932", "UTF-8", text, "?", [](const char* p, size_t left) {
    size_t len = UTF8SequenceLength(p, left);
    return len == 0 ? size_t{1} : len;
  });
}

std::optional<std::string> UTF8ToCP932Exact(const std::string& text) {
  std::string converted = UTF8ToCP932(text);
  if (CP932ToUTF8(converted) != text) return std::nullopt;
  return converted;
}

bool LooksLikeUTF8(const std::string& bytes) {
  bool beyondASCII = false;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = UTF8SequenceLength(bytes.data() + i, bytes.size() - i);
    if (length == 0) return false;
    beyondASCII = beyondASCII || length > 1;
    i += length;
  }
  return beyondASCII && CP932ToUTF8(bytes) != bytes;
}

std::string CodePointToUTF8(char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::optional<std::string> CodePointToCP932(char32_t c) {
  return UTF8ToCP932Exact(CodePointToUTF8(c));
}
