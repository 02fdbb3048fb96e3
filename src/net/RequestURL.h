#pragma once
// Request addresses: a URL split for the transport, a Location seen from the URL it came
// from, the proxy's address, and the cookie path of a URL path.

#include <string>

#include "web/NVKWebUtils.h"

// An HTTP proxy at host ProxyServer (a name or numeric address, nothing more)
// and ProxyPort; an empty ProxyServer means direct connections. ProxyPassword
// is a secret: it goes to the proxy only and is never logged or shown.
struct TIdProxyConnectionInfo {
  std::string ProxyServer;
  int ProxyPort = 0;
  std::string ProxyUsername;
  std::string ProxyPassword;

  void Clear();
};

// The parts of a request URL that the transport needs. User information in
// front of the host answers a 401.
struct TRequestURL {
  bool Secure = false;
  std::string Host;
  std::string Port;  // as written in the URL, empty when it names none
  std::string User;
  std::string Password;
  std::string Target;     // path and query byte for byte, no fragment
  std::string Directory;  // "/" + the path up to and including its last "/"
  std::string CookiePath;

  std::string Authority() const;
  std::string HostHeader() const {
    return Port.empty() || Port == (Secure ? "443" : "80") ? Host : Authority();
  }
  std::string Origin() const { return (Secure ? "https://" : "http://") + Authority() + "/"; }
};

// The URL split for a request; throws EIdException for a protocol other than HTTP and
// HTTPS, EIdSocketError for an authority that holds a line break.
TRequestURL ParseRequestURL(const std::string& url);
// The URL that a Location header points at, seen from the URL it came from.
std::string ResolveLocation(const std::string& base, const std::string& location);
// The proxy as curl is to use it: an HTTP proxy at exactly the host and the port of the
// settings, empty for none. An address that says more than a host (a scheme, a port, user
// information) is not obeyed, and a port that no connection can use is not tried: both
// fail as a connection would (EIdSocketError), before anything is contacted.
std::string ProxyURL(const TIdProxyConnectionInfo& proxy);
// "/" and the directory part of a URL path; a "\" counts as a separator too.
std::string CookiePath(const std::string& path);
// The host, followed by ":" and the port when there is one.
std::string HostAndPort(const std::string& host, const std::string& port);
bool IsNumericAddress(const std::string& host);
// CR, LF and NUL would end a line of the request head (or the C string curl is given), so
// an address or a cookie from a server never brings one into a request.
bool BreaksRequestLine(const std::string& text);
