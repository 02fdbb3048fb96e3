/*
 * Turns Set-Cookie values into stored cookies and builds a request's Cookie header from them.
 * SetCookie parses a value and hands it to AddCookie, which keeps one cookie for each pair of
 * domain and name in the shared FCookies. CookieHeader does not look at expiry, so RemoveExpired
 * has to run before it.
 */
#include "net/NVKCookies.h"

#include <curl/curl.h>

#include <algorithm>

#include "config/NVKSysUtils.h"
#include "net/RequestURL.h"

TNVKCookie ParseSetCookie(const std::string& setCookie, const std::string& defaultDomain,
                          const std::string& defaultPath, std::time_t now) {
  TNVKCookie cookie;
  cookie.Domain = defaultDomain;
  cookie.Path = defaultPath;
  bool hasMaxAge = false;
  size_t start = 0;
  // An empty text still passes through once and yields an empty name, which SetCookie refuses.
  for (bool first = true; start <= setCookie.size(); first = false) {
    size_t end = setCookie.find(';', start);
    if (end == std::string::npos) end = setCookie.size();
    const std::string part = setCookie.substr(start, end - start);
    start = end + 1;
    const size_t eq = part.find('=');
    const std::string name = Trim(part.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : Trim(part.substr(eq + 1));
    if (first) {
      cookie.Name = name;
      cookie.Value = value;
      continue;
    }
    const std::string key = UpperCase(name);
    // Max-Age wins over Expires in either order: a later Expires is skipped, an earlier one is
    // overwritten below.
    if (key == "EXPIRES" && !hasMaxAge) {
      const std::time_t expires = curl_getdate(value.c_str(), nullptr);
      if (expires != -1) {
        cookie.HasExpires = true;
        cookie.Expires = expires;
      }
    } else if (key == "MAX-AGE") {
      int seconds;
      if (TryStrToInt(value, seconds)) {
        hasMaxAge = true;
        cookie.HasExpires = true;
        // With now at 1000, 60 gives 1060; zero or less gives 0, which RemoveExpired drops on its
        // next run.
        cookie.Expires = seconds <= 0 ? 0 : now + seconds;
      }
    } else if (key == "DOMAIN" && !value.empty()) {
      cookie.Domain = value;
    } else if (key == "PATH" && !value.empty()) {
      cookie.Path = value;
    } else if (key == "SECURE") {
      cookie.Secure = true;
    }
  }
  return cookie;
}

void TNVKCookieManager::SetCookie(const std::string& setCookie, const std::string& defaultDomain,
                                  const std::string& defaultPath, std::time_t now) {
  if (BreaksRequestLine(setCookie)) return;
  const TNVKCookie cookie = ParseSetCookie(setCookie, defaultDomain, defaultPath, now);
  if (!cookie.Name.empty()) AddCookie(cookie);
}

void TNVKCookieManager::AddCookie(const TNVKCookie& cookie) {
  for (TNVKCookie& stored : FCookies) {
    if (stored.Domain == cookie.Domain && stored.Name == cookie.Name) {
      // Replacing in place keeps the cookie's position in the header.
      stored = cookie;
      return;
    }
  }
  FCookies.push_back(cookie);
}

void TNVKCookieManager::RemoveExpired(std::time_t now) {
  // A cookie is gone from the very second of Expires on; one without an expiry stays.
  std::erase_if(FCookies, [now](const TNVKCookie& c) { return c.HasExpires && c.Expires <= now; });
}

std::string TNVKCookieManager::CookieHeader(const std::string& authority,
                                            const std::string& directory,
                                            bool secureRequest) const {
  std::string header;
  for (const TNVKCookie& c : FCookies) {
    // A cookie with an empty value stays stored but is not sent.
    if (c.Value.empty() || (c.Secure && !secureRequest)) continue;
    if (authority.find(c.Domain) == std::string::npos) continue;
    if (directory.compare(0, c.Path.size(), c.Path) != 0) continue;
    if (!header.empty()) header += "; ";
    header += c.Name + "=" + c.Value;
  }
  return header;
}
