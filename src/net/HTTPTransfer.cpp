// One curl transfer of the client.

#include "net/HTTPTransfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "config/NVKResourceString.h"

namespace {

using Clock = std::chrono::steady_clock;

// Large enough for loopback and LAN speeds without many callback rounds.
constexpr long ReceiveBufferSize = 256 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a status line of the form curl accepts: the protocol name "HTTP/" (in any
// letter case), the version, a blank, then three digits; 0 when it holds none.
int StatusCode(const std::string& line) {
  if (UpperCase(line.substr(0, 5)) != "HTTP/") return 0;
  const size_t blank = line.find(' ');
  const size_t at = blank == std::string::npos ? blank : line.find_first_not_of(" \t", blank);
  if (at == std::string::npos || at + 3 > line.size() ||
      !std::all_of(line.begin() + at, line.begin() + at + 3, IsDigit) ||
      (at + 3 < line.size() && IsDigit(line[at + 3]))) {
    return 0;
  }
  return std::atoi(line.c_str() + at);
}

// Whatever curl reports of the connection and the answer is a failed receive, also its
// "out of memory" for a header line longer than it holds; only the client's own use of
// curl is not.
bool IsConnectionFailure(CURLcode code) {
  switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return false;
    default:
      return true;
  }
}

int LocalPort(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (socket < 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// curl closes sockets also outside a transfer, when the handle goes.
int CloseSocketCallback(void* connection, curl_socket_t socket) {
  static_cast<THTTPConnection*>(connection)->SocketClosed(socket);
  return close(socket);
}

// One request and its answer, with the authorization rounds that curl does inside it.
class TTransfer {
 public:
  TTransfer(THTTPConnection& connection, const TTransferRequest& request, TBodySink& sink,
            const std::function<void(long long)>& onProgress)
      : FConnection(connection),
        FURL(request.URL),
        FCookie(request.Cookie),
        FOptions(request.Options),
        FSink(sink),
        FOnProgress(onProgress),
        FProxy(request.Proxy),
        FCapture(request.Capture) {}

  // Sends the request and reads the answer; raises the failures of the
  // transport. The answer itself is judged by the caller.
  void Perform() {
    CURL* curl = FConnection.Handle();
    curl_easy_reset(curl);
    curl_slist* headers = nullptr;
    for (const std::string& header :
         {"Host: " + FURL.HostHeader(), std::string("Accept: text/html, */*"),
          std::string("Accept-Encoding: identity"), "Cookie: " + FCookie}) {
      if (header != "Cookie: ") headers = curl_slist_append(headers, header.c_str());
    }
    Configure(curl, headers);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (FCapture) KeepExchanges(curl);
    if (FCallbackError) std::rethrow_exception(FCallbackError);
    // curl takes an answer cut off inside its head for a complete one.
    if (code == CURLE_OK && !FHeadComplete) throw EIdConnClosedGracefully(SConnClosedGracefully);
    if (code == CURLE_OK) return;
    if (FSinkFailed) throw EWriteError(SysErrorMessage(FWriteErrno));
    if (FTimedOut) throw EIdSocketError(SConnectionFailed);
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode >= 300 && !FAnswer.StatusLine.empty()) {
      throw EIdHTTPProtocolException(static_cast<int>(connectCode), FAnswer.StatusLine, "");
    }
    // The peer ended the connection before the answer was complete.
    if (code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE) {
      throw EIdConnClosedGracefully(SConnClosedGracefully);
    }
    if (IsConnectionFailure(code)) throw EIdSocketError(SConnectionFailed);
    throw EIdException(curl_easy_strerror(code));
  }

  // What arrived, judged by the answer's head.
  TTransferAnswer Answer() {
    FAnswer.Redirect = IsRedirect();
    FAnswer.Success = IsSuccess();
    return std::move(FAnswer);
  }

 private:
  bool IsRedirect() const {
    const int code = FAnswer.Code;
    return FOptions.HandleRedirects && code != 0 &&
           ((code >= 300 && code <= 399 && code != 304) || FHasLocation);
  }
  bool IsSuccess() const { return FAnswer.Code >= 200 && FAnswer.Code <= 299 && !IsRedirect(); }

  void Configure(CURL* curl, curl_slist* headers) {
    // Through a plain HTTP proxy the request line carries the whole URL.
    const TIdProxyConnectionInfo& proxy = FOptions.ProxyParams;
    const bool viaProxy = !FProxy.empty() && !FURL.Secure;
    FTarget = viaProxy ? "http://" + FURL.Authority() + FURL.Target : FURL.Target;
    const std::string origin = FURL.Origin();
    curl_easy_setopt(curl, CURLOPT_URL, origin.c_str());
    curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET, FTarget.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // Bytes without a status line are read on to the close, which then comes before any
    // head (curl would give up at the first of them, whether the server closes or not).
    curl_easy_setopt(curl, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!FOptions.Request.UserAgent.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERAGENT, FOptions.Request.UserAgent.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, FOptions.ConnectTimeout);
    // Every connection is new after Disconnect; a cached address would hide
    // the lookup from the status texts.
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    if (!FOptions.CAFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, FOptions.CAFile.c_str());

    const bool withAuth = FOptions.MaxAuthRetries > 0;
    if (withAuth && !FURL.User.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, FURL.User.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, FURL.Password.c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    // Only our own settings choose the proxy, never the environment.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_PROXY, FProxy.c_str());
    if (!FProxy.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
      if (withAuth && !proxy.ProxyUsername.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.ProxyUsername.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.ProxyPassword.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
      }
    }

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TTransfer::HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TTransfer::WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TTransfer::ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, &TTransfer::ResolverStartCallback);
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, this);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &TTransfer::OpenSocketCallback);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocketCallback);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &FConnection);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &TTransfer::PrereqCallback);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    if (FCapture) {
      // curl shows the bytes of the wire to its debug hook only: the request head as sent,
      // the answer's head and body before the chunked framing comes off.
      curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
      curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TTransfer::DebugCallback);
      curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    }
  }

  void Capture(curl_infotype type, std::string_view data) {
    std::vector<THTTPExchange>& exchanges = FAnswer.Exchanges;
    if (type == CURLINFO_HEADER_OUT) {
      if (!FRequestOpen) {
        FRequestOpen = true;
        // A tunnel request is the proxy's business, not an exchange with the server.
        FTunnel = data.starts_with("CONNECT ");
        if (!FTunnel) {
          exchanges.push_back(
              {(FURL.Secure ? "https://" : "http://") + FURL.Authority() + FURL.Target, "",
               std::chrono::system_clock::now(), "", ""});
        }
      }
      if (!FTunnel) exchanges.back().Request.append(data);
      FRequestHead.append(data);
      if (FRequestHead.ends_with("\r\n\r\n")) {
        FRequestOpen = false;
        FRequestHead.clear();
      }
    } else if ((type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) && !FTunnel &&
               !exchanges.empty()) {
      exchanges.back().Response.append(data);
    }
  }

  // The exchanges as a record keeps them: the address they went to, no proxy credentials.
  void KeepExchanges(CURL* curl) {
    char* ip = nullptr;
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
    for (THTTPExchange& exchange : FAnswer.Exchanges) {
      if (ip) exchange.IPAddress = ip;
      exchange.Request = WithoutProxyCredentials(exchange.Request);
    }
  }

  static std::string WithoutProxyCredentials(const std::string& head) {
    std::string kept;
    for (size_t at = 0; at < head.size();) {
      size_t end = head.find('\n', at);
      end = end == std::string::npos ? head.size() : end + 1;
      const std::string line = head.substr(at, end - at);
      if (UpperCase(line.substr(0, 20)) != "PROXY-AUTHORIZATION:") kept += line;
      at = end;
    }
    return kept;
  }

  static int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    t->Guarded([&] { t->Capture(type, std::string_view(data, size)); });
    return 0;
  }

  // The first line of each answer is its status line, whatever the lines after it hold.
  // Another answer follows each request sent, an interim (1xx) answer, and each answer of
  // the proxy to a tunnel request, which comes before any request is sent.
  void HeaderLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (FAwaitingStatus) {
      FAwaitingStatus = false;
      FAnswer.StatusLine = line;
      FAnswer.Code = StatusCode(line);
      FHasLocation = false;
      FAnswer.Location.clear();
      FChunked = false;
      FContentLength = -1;
      FHeadComplete = false;
      FBodyStarted = false;
      FBodyBytes = 0;
      return;
    }
    if (line.empty()) {
      FHeadComplete = true;
      FAwaitingStatus = (FAnswer.Code >= 100 && FAnswer.Code <= 199) || !FWaiting;
      return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    const std::string name = UpperCase(Trim(line.substr(0, colon)));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "LOCATION") {
      FHasLocation = true;
      FAnswer.Location = value;
    } else if (name == "TRANSFER-ENCODING") {
      FChunked = UpperCase(value).find("CHUNKED") != std::string::npos;
    } else if (name == "CONTENT-LENGTH") {
      FContentLength = std::atoll(value.c_str());
    } else if (name == "SET-COOKIE" || name == "SET-COOKIE2") {
      FAnswer.SetCookies.push_back(value);
    }
  }

  bool Body(const char* data, size_t size) {
    if (!FHeadComplete) return true;  // no answer's bytes: dropped
    if (!FBodyStarted) {
      FBodyStarted = true;
      if (FChunked) FConnection.Status(SStatusChunkStarted);
      if (IsSuccess() && FContentLength >= 0) FSink.Expect(FContentLength);
    }
    FBodyBytes += static_cast<long long>(size);
    FAnswer.Bytes += static_cast<long long>(size);
    if (IsSuccess()) {
      if (!FSink.Write(data, size)) {
        FSinkFailed = true;
        FWriteErrno = errno;
        return false;
      }
    } else if (!IsRedirect()) {
      FAnswer.ErrorBody.append(data, size);
    }
    return true;
  }

  void Received() { FLastData = Clock::now(); }

  // No exception may unwind through curl's C frames: one raised by our code or a caller's
  // hook inside a callback is kept, the transfer aborted, and it is raised again afterwards.
  template <class F>
  bool Guarded(F f) {
    try {
      f();
      return true;
    } catch (...) {
      FCallbackError = std::current_exception();
      return false;
    }
  }

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    t->Received();
    const bool ok = t->Guarded([&] { t->HeaderLine(std::string(data, size * count)); });
    return ok ? size * count : 0;
  }

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    t->Received();
    bool written = false;
    const bool ok = t->Guarded([&] { written = t->Body(data, size * count); });
    return ok && written ? size * count : 0;
  }

  static int ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(self);
    if (t->FWaiting &&
        Clock::now() - t->FLastData > std::chrono::milliseconds(t->FOptions.ReadTimeout)) {
      t->FTimedOut = true;
      return 1;
    }
    if (!t->FOnProgress) return 0;
    return t->Guarded([&] { t->FOnProgress(t->FBodyBytes); }) ? 0 : 1;
  }

  static int ResolverStartCallback(void*, void*, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    const std::string& proxy = t->FOptions.ProxyParams.ProxyServer;
    const std::string& host = proxy.empty() ? t->FURL.Host : proxy;
    if (!IsNumericAddress(host)) t->FConnection.Status(FormatS(SStatusResolving, host));
    return 0;
  }

  static curl_socket_t OpenSocketCallback(void* self, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<TTransfer*>(self);
    char text[INET6_ADDRSTRLEN] = "";
    if (address->family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr, text,
                sizeof text);
    } else if (address->family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address->addr)->sin6_addr, text,
                sizeof text);
    }
    t->FConnection.Status(FormatS(SStatusConnecting, text));
    const int socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket >= 0) t->FOpened.push_back(socket);
    return socket;
  }

  // The connection is ready for the request: a new one, or the one kept open.
  static int PrereqCallback(void* self, char*, char*, int, int localPort) {
    auto* t = static_cast<TTransfer*>(self);
    if (LocalPort(t->FConnection.Socket()) != localPort) {
      for (const int socket : t->FOpened) {
        if (LocalPort(socket) == localPort) {
          t->FConnection.Connected(socket);
          break;
        }
      }
    }
    t->FWaiting = true;
    t->FAwaitingStatus = true;
    t->Received();
    return CURL_PREREQFUNC_OK;
  }

  THTTPConnection& FConnection;
  const TRequestURL& FURL;
  const std::string& FCookie;
  const TNVKHTTPOptions& FOptions;
  TBodySink& FSink;
  const std::function<void(long long)>& FOnProgress;
  const std::string& FProxy;
  const bool FCapture;
  bool FRequestOpen = false;  // the request head being sent is not complete yet
  bool FTunnel = false;       // the request being sent is a proxy's tunnel request
  std::string FRequestHead;
  std::string FTarget;
  TTransferAnswer FAnswer;

  bool FAwaitingStatus = true;
  bool FHasLocation = false;
  bool FChunked = false;
  long long FContentLength = -1;
  bool FHeadComplete = false;
  bool FBodyStarted = false;
  long long FBodyBytes = 0;

  std::vector<int> FOpened;  // sockets opened for this request
  bool FWaiting = false;     // the request has been sent
  bool FTimedOut = false;
  bool FSinkFailed = false;
  int FWriteErrno = 0;
  std::exception_ptr FCallbackError;
  Clock::time_point FLastData;
};

}  // namespace

TTransferAnswer PerformTransfer(THTTPConnection& connection, const TTransferRequest& request,
                                TBodySink& sink,
                                const std::function<void(long long bytesSoFar)>& onProgress) {
  TTransfer transfer(connection, request, sink, onProgress);
  std::exception_ptr failure;
  try {
    transfer.Perform();
  } catch (...) {
    failure = std::current_exception();
  }
  TTransferAnswer answer = transfer.Answer();
  answer.Failure = failure;
  return answer;
}
