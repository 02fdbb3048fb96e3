// The digests that WARC tools compare, and the payload of an HTTP message as a WARC
// record holds it.
#pragma once

#include <string>
#include <string_view>

// "sha1:" and the SHA-1 of bytes in base 32 (RFC 4648, upper case, no padding needed).
std::string WarcSHA1(std::string_view bytes);

// The entity body of an HTTP message (head, empty line, body): the body after the head with
// a chunked transfer coding taken off; a content coding stays. Bytes that are no head give
// an empty payload; a chunked body cut short gives the chunks that are whole.
std::string HTTPPayload(std::string_view message);
