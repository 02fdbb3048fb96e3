/*
 * Turns URL texts into what a request needs and back. ParseRequestURL splits a URL into host,
 * port, credentials, target and the two directory forms used for cookies, while ResolveLocation
 * makes the next URL from a redirect answer. ProxyURL checks the proxy settings and builds the
 * proxy's address. Malformed hosts and proxy settings fail with the same exception and message as
 * a failed connection, so callers need no separate handling.
 */
#include "net/RequestURL.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "config/NVKChars.h"
#include "config/NVKResourceString.h"
#include "net/NVKHTTPErrors.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c); }

// The request target keeps every byte as it stands but those that cannot stand in a
// request line (the blank, the other control bytes and DEL), which are sent
// percent-encoded as a browser would. CP932 bytes stay raw.
std::string EscapeTarget(const std::string& target) {
  std::string result;
  result.reserve(target.size());
  for (const char c : target) {
    // The cast matters: where char is signed, CP932 lead bytes are negative and would otherwise
    // pass as control bytes. A blank becomes "%20".
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
      result += '%';
      result += HexDigitChar(static_cast<unsigned char>(c) >> 4);
      result += HexDigitChar(static_cast<unsigned char>(c) & 15);
    } else {
      result += c;
    }
  }
  return result;
}

// A byte of a host name or a numeric IPv4 address.
bool IsHostChar(char c) { return IsAlnum(c) || c == '-' || c == '.' || c == '_'; }

bool IsSchemeChar(char c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.'; }

}  // namespace

void TIdProxyConnectionInfo::Clear() {
  ProxyServer.clear();
  ProxyPort = 0;
  ProxyUsername.clear();
  ProxyPassword.clear();
}

bool BreaksRequestLine(const std::string& text) {
  return HasLineBreak(text) || text.find('\0') != std::string::npos;
}

std::string HostAndPort(const std::string& host, const std::string& port) {
  return port.empty() ? host : host + ":" + port;
}

std::string TRequestURL::Authority() const { return HostAndPort(Host, Port); }

bool IsNumericAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  // inet_pton returns 1 only for a complete address and never looks up a name. The buffer has the
  // IPv6 size, which also holds an IPv4 address.
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// "/" is never the second byte of a CP932 character, so the slashed form is cut at its last one.
std::string CookiePath(const std::string& path) {
  const std::string slashed = BackslashToSlash(path);
  const size_t last = slashed.rfind('/');
  // The last "/" itself is left out: "a/b/c.html" gives "/a/b", and a path without a separator
  // gives "/".
  return "/" + (last == std::string::npos ? "" : slashed.substr(0, last));
}

std::string ProxyURL(const TIdProxyConnectionInfo& proxy) {
  if (proxy.ProxyServer.empty()) return "";
  // ":", "/" and "@" are no host characters, so "proxy:8080" as a server name is refused rather
  // than read as host and port. The credentials are not put into the address.
  if (!std::all_of(proxy.ProxyServer.begin(), proxy.ProxyServer.end(), IsHostChar) ||
      proxy.ProxyPort < 1 || proxy.ProxyPort > 65535) {
    throw EIdSocketError(SConnectionFailed);
  }
  return "http://" + proxy.ProxyServer + ":" + std::to_string(proxy.ProxyPort);
}

TRequestURL ParseRequestURL(const std::string& url) {
  const TURLElements elements = SplitURL(url);
  TRequestURL result;
  const std::string protocol = UpperCase(elements.Protocol);
  if (protocol == "HTTPS://") {
    // A URL without a protocol passes the next test as well and is treated as plain HTTP.
    result.Secure = true;
  } else if (!protocol.empty() && protocol != "HTTP://") {
    throw EIdException("Unknown Protocol");
  }
  // Host and port are joined again because the user information may hold a ":" of its own. Cutting
  // at the last "@" turns "u:p@x@h:81" into user "u", password "p@x", host "h" and port "81".
  std::string authority = HostAndPort(elements.Host, elements.Port);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(':');
    result.User = userInfo.substr(0, colon);
    if (colon != std::string::npos) result.Password = userInfo.substr(colon + 1);
    authority.erase(0, at + 1);
  }
  const size_t colon = authority.find(':');
  result.Host = authority.substr(0, colon);
  if (colon != std::string::npos) result.Port = authority.substr(colon + 1);
  // No name lookup can find a host that holds one of them.
  if (BreaksRequestLine(authority)) throw EIdSocketError(SConnectionFailed);
  result.Target =
      EscapeTarget("/" + elements.Path + (elements.Query.empty() ? "" : "?" + elements.Query));
  const size_t slash = elements.Path.rfind('/');
  // Keeps the final "/", unlike CookiePath: "a/b.html" gives the directory "/a/" and the cookie
  // path "/a".
  result.Directory = "/" + (slash == std::string::npos ? "" : elements.Path.substr(0, slash + 1));
  result.CookiePath = CookiePath(elements.Path);
  return result;
}

std::string ResolveLocation(const std::string& base, const std::string& location) {
  const size_t scheme = location.find("://");
  if (scheme != std::string::npos && scheme > 0 &&
      std::all_of(location.begin(), location.begin() + scheme, IsSchemeChar)) {
    return location;
  }
  const TURLElements elements = SplitURL(base);
  const std::string protocol = elements.Protocol.empty() ? "http://" : elements.Protocol;
  // Has to come before the test for a single "/", which would take the host of "//h/x" for a path.
  if (location.compare(0, 2, "//") == 0) return protocol + location.substr(2);
  const std::string origin = protocol + HostAndPort(elements.Host, elements.Port);
  if (!location.empty() && location[0] == '/') return NormalizeURLText(origin + location);
  // Nothing but a fragment, or nothing at all, means the same page, so the base is requested
  // again.
  if (location.empty() || location[0] == '#') return base;
  if (location[0] == '?') return NormalizeURLText(origin + "/" + elements.Path + location);
  return NormalizeURLText(URLBaseDirectory(elements) + location);
}
