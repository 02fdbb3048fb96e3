// The one HTTP client of the program. libcurl's easy interface is only the
// transport: the request line and headers, the redirect rule, the cookie store,
// the failures and the status texts are ours. Texts are CP932 byte strings.
//
// One request at a time, blocking the calling thread. After a request that
// returned normally the caller calls Disconnect, so every request opens a
// connection of its own.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NVKSysUtils.h"
#include "NVKWebUtils.h"

// Base of the client's failures.
class EIdException : public Exception {
 public:
  using Exception::Exception;
};

// Name lookup, connect, TLS, send, receive or time-out failure. GetText and
// GetFile always raise it with the message "接続に失敗しました。".
class EIdSocketError : public EIdException {
 public:
  using EIdException::EIdException;
};

// The server closed the connection before its answer was complete;
// the message is "Connection Closed Gracefully.".
class EIdConnClosedGracefully : public EIdException {
 public:
  using EIdException::EIdException;
};

// An answer with an error status. Message is the status line as received
// ("HTTP/1.1 404 Not Found"), ErrorCode the status code and ErrorMessage the
// body of the error answer.
class EIdHTTPProtocolException : public EIdException {
 public:
  EIdHTTPProtocolException(int errorCode, std::string statusLine, std::string body)
      : EIdException(std::move(statusLine)), ErrorCode(errorCode), ErrorMessage(std::move(body)) {}

  int ErrorCode;
  std::string ErrorMessage;
};

// Writing the body into the caller's file failed (disk full, ...).
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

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

struct TIdHTTPRequest {
  std::string UserAgent;
};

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

class TNVKHTTP {
 public:
  // Limits of one request; the program keeps these, tests may set the
  // client's fields shorter.
  static constexpr long DefaultConnectTimeout = 30000;  // ms until connected
  static constexpr long DefaultReadTimeout = 120000;    // ms without any byte received

  TNVKHTTP();
  ~TNVKHTTP();
  TNVKHTTP(const TNVKHTTP&) = delete;
  TNVKHTTP& operator=(const TNVKHTTP&) = delete;

  // One GET request. GetText gives the body bytes unchanged. GetFile writes
  // them, as they arrive, into `out` (a FILE* opened for writing, e.g. a
  // temporary file) from its current position on, and flushes it; the caller
  // keeps and closes the FILE*. Both raise EIdSocketError "接続に失敗しました。",
  // EIdHTTPProtocolException (nothing of an error body reaches the caller),
  // EIdConnClosedGracefully, or EWriteError (GetFile); the fifth redirect
  // answer ends the request without error and with an empty body.
  std::string GetText(const std::string& url);
  void GetFile(const std::string& url, FILE* out);

  // Closes the open connection, if any ("Disconnecting.", "Disconnected.").
  void Disconnect();

  // Replaces the cookie store by a new empty one.
  void ResetCookies();
  // Stores cookie text C (name=value) for the host, port and directory of the
  // URL: domain host[":" port], path "/" + the directory of the URL path.
  void AddFilterCookie(const std::string& cookie, const std::string& url);
  void AddFilterCookie(const std::string& cookie, const TURLElements& url);

  // Settings: the constructor gives them the program's creation values (user
  // agent "NAVEKO/KVRDownloader/1.0 (Indy Library)"); a job start sets the
  // proxy, the cookie store and AllowCookies.
  int MaxAuthRetries = 5;       // 0: no credentials are offered on 401 or 407
  bool HandleRedirects = true;  // false: a redirect answer is an error status
  int RedirectMaximum = 5;
  TIdProxyConnectionInfo ProxyParams;
  TIdHTTPRequest Request;
  bool AllowCookies = true;  // store the cookies of the answers
  std::unique_ptr<TNVKCookieManager> CookieManager;

  // The status texts of the connection's phases (CP932): "Resolving hostname
  // %s.", "Connecting to %s.", "Connected.", "Disconnecting.", "Disconnected.",
  // "Chunk Started".
  std::function<void(const std::string&)> OnStatus;
  // Called often while a transfer runs, also while no data arrives (about
  // once a second then), with the body bytes received so far for the answer
  // being read. Keep it cheap.
  std::function<void(long long bytesSoFar)> OnProgress;

  long ConnectTimeout = DefaultConnectTimeout;
  long ReadTimeout = DefaultReadTimeout;
  // The CA certificates for HTTPS; empty means the system's CA store. For tests.
  std::string CAFile;

 private:
  class TBodySink;
  class TTransfer;
  friend class TTransfer;

  void Get(const std::string& url, TBodySink& sink);
  void DoStatus(const std::string& text);

  void* FCurl = nullptr;  // CURL*, kept between requests for connection reuse
  int FSocket = -1;       // the connected socket, -1 when none
};
