// The one HTTP client of the program. libcurl's easy interface is only the
// transport: the request line and headers, the redirect rule, the cookie store,
// the failures and the status texts are ours. Texts are CP932 byte strings.
//
// One request at a time, blocking the calling thread. After a request that
// returned normally the caller calls Disconnect, so every request opens a
// connection of its own.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "net/NVKCookies.h"
#include "net/NVKHTTPErrors.h"
#include "net/RequestURL.h"
#include "web/NVKWebUtils.h"

struct TIdHTTPRequest {
  std::string UserAgent;
};

// The client's settings. The constructor gives them the program's creation values (user
// agent "NAVEKO/KVRDownloader/1.0 (Indy Library)"); a job start sets the proxy and
// AllowCookies.
struct TNVKHTTPOptions {
  // Limits of one request; the program keeps these, tests may set them shorter.
  static constexpr long DefaultConnectTimeout = 30000;  // ms until connected
  static constexpr long DefaultReadTimeout = 120000;    // ms without any byte received

  int MaxAuthRetries = 5;       // 0: no credentials are offered on 401 or 407
  bool HandleRedirects = true;  // false: a redirect answer is an error status
  int RedirectMaximum = 5;
  TIdProxyConnectionInfo ProxyParams;
  TIdHTTPRequest Request;
  bool AllowCookies = true;  // store the cookies of the answers
  long ConnectTimeout = DefaultConnectTimeout;
  long ReadTimeout = DefaultReadTimeout;
  // The CA certificates for HTTPS; empty means the system's CA store. For tests.
  std::string CAFile;
};

// One request and its answer as they went over the wire, for a record of the traffic.
struct THTTPExchange {
  std::string URL;  // scheme, authority and target of the request
  std::string IPAddress;
  std::chrono::system_clock::time_point Sent;
  // The request line and header lines as sent, cookies included; never the proxy's
  // credentials (a Proxy-Authorization line is left out).
  std::string Request;
  // The status line, the header lines and the body as received: chunked framing and
  // content coding kept.
  std::string Response;
};

class TNVKHTTP {
 public:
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

  const TNVKHTTPOptions& Options() const;
  void SetOptions(const TNVKHTTPOptions& options);
  // The cookie store, filled with the cookies of the answers while AllowCookies is on.
  TNVKCookieManager& Cookies();

  // The status texts of the connection's phases (CP932): "Resolving hostname
  // %s.", "Connecting to %s.", "Connected.", "Disconnecting.", "Disconnected.",
  // "Chunk Started".
  void SetOnStatus(std::function<void(const std::string&)> onStatus);
  // Called often while a transfer runs, also while no data arrives (about once a second
  // then), with the body bytes received so far for the answer being read. Keep it cheap.
  // An exception it throws ends the transfer and leaves GetText or GetFile.
  void SetOnProgress(std::function<void(long long bytesSoFar)> onProgress);

  // Called as each exchange of a request ends with an answer read whole: each redirect hop,
  // each authorization round and the answer of an error status; not for a transfer that
  // failed. An exception it throws leaves GetText or GetFile. Off (nothing kept) when empty.
  void SetOnExchange(std::function<void(const THTTPExchange&)> onExchange);

  // What the client has sent and received since it was made: requests (a redirect followed
  // is one more, whether or not an answer came) and the body bytes of all answers.
  struct TTraffic {
    long long Requests = 0;
    long long Bytes = 0;
  };
  const TTraffic& Traffic() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
