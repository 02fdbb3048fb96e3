/*
 * Computes the digest text that WARC fields carry and extracts the body that a payload digest
 * covers. HTTPPayload splits the message at its first empty line, asks IsChunked about the head,
 * and passes the body through Dechunk when needed. The functions keep no state, so the writer and
 * the check get the same text for the same bytes.
 */
#include "archive/WarcDigest.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "config/NVKSysUtils.h"

std::string WarcSHA1(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr) != 1)
    throw Exception("SHA-1");
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string text = "sha1:";
  // 160 bits are 32 groups of five.
  unsigned buffer = 0;
  // Counts the bits not yet written out. At most 4 remain before a byte is added, so high bits
  // shifted out of buffer have already been used.
  int bits = 0;
  for (unsigned int i = 0; i < size; ++i) {
    buffer = (buffer << 8) | digest[i];
    bits += 8;
    while (bits >= 5) {
      text += alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  // Pads a last partial group with zero bits; the 20 bytes of SHA-1 leave none.
  if (bits > 0) text += alphabet[(buffer << (5 - bits)) & 31];
  return text;
}

namespace {

// Starts at the first line end, which skips the request or status line. The head must keep its
// last line end, as HTTPPayload passes it, so that the last header is terminated as well.
bool IsChunked(std::string_view head) {
  size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const size_t end = head.find("\r\n", at + 2);
    const std::string line(head.substr(at + 2, end - at - 2));
    const size_t colon = line.find(':');
    if (colon != std::string::npos &&
        UpperCase(Trim(line.substr(0, colon))) == "TRANSFER-ENCODING" &&
        UpperCase(line.substr(colon + 1)).find("CHUNKED") != std::string::npos)
      return true;
    at = end;
  }
  return false;
}

// For "5\r\nhello\r\n0\r\n\r\n" the size 5 moves at to 3, "hello" is appended, at becomes 10, and
// the size 0 ends the loop.
std::string Dechunk(std::string_view body) {
  std::string payload;
  size_t at = 0;
  for (;;) {
    const size_t lineEnd = body.find("\r\n", at);
    if (lineEnd == std::string_view::npos) break;
    const std::string sizeText(body.substr(at, lineEnd - at));
    char* end = nullptr;
    // Base 16; parsing stops at a ";", so chunk extensions are ignored.
    const unsigned long long size = std::strtoull(sizeText.c_str(), &end, 16);
    if (end == sizeText.c_str() || size == 0) break;
    at = lineEnd + 2;
    // Compared with the bytes left rather than by adding to at, which a huge size could overflow.
    if (size > body.size() - at) break;
    payload.append(body.substr(at, size));
    at += size + 2;
    if (at > body.size()) break;
  }
  return payload;
}

}  // namespace

std::string HTTPPayload(std::string_view message) {
  const size_t headEnd = message.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return "";
  const std::string_view head = message.substr(0, headEnd + 2);
  const std::string_view body = message.substr(headEnd + 4);
  return IsChunked(head) ? Dechunk(body) : std::string(body);
}
