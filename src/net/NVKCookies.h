#pragma once
// The HTTP client's cookie store and the reading of Set-Cookie texts.

#include <ctime>
#include <string>
#include <vector>

struct TNVKCookie {
  std::string Name;
  std::string Value;
  std::string Domain;  // host, or host ":" port for a filter cookie
  std::string Path;
  bool Secure = false;
  bool HasExpires = false;
  std::time_t Expires = 0;
};

// The cookie store: cookies in the order in which they were stored; a cookie
// replaces the one of the same name under the same domain in place.
class TNVKCookieManager {
 public:
  // A Set-Cookie text: name=value before the first ";", then attributes
  // (Expires, Max-Age, Domain, Path, Secure). Without Domain or Path the
  // defaults given apply. `now` dates Max-Age.
  void SetCookie(const std::string& setCookie, const std::string& defaultDomain,
                 const std::string& defaultPath, std::time_t now);
  void AddCookie(const TNVKCookie& cookie);
  // Drops every cookie that has expired at `now`.
  void RemoveExpired(std::time_t now);
  // The value of the "Cookie" header for a request: every cookie whose domain
  // occurs in `authority`, whose path is a leading part of `directory`, whose
  // value is not empty and that is not secure (secure ones only when
  // `secureRequest`), as name=value joined by "; ". Empty when none.
  std::string CookieHeader(const std::string& authority, const std::string& directory,
                           bool secureRequest) const;

  const std::vector<TNVKCookie>& Cookies() const { return FCookies; }

 private:
  std::vector<TNVKCookie> FCookies;
};

// A Set-Cookie text: name=value before the first ";", then the attributes (Expires,
// Max-Age, Domain, Path, Secure). Without Domain or Path the defaults given apply; `now`
// dates Max-Age.
TNVKCookie ParseSetCookie(const std::string& setCookie, const std::string& defaultDomain,
                          const std::string& defaultPath, std::time_t now);
