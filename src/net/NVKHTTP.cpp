/*
 * Sends blocking GET requests and hands the body to a sink, which gathers it in a string or writes
 * it to a FILE*. Both ways run through one loop that builds the request from the options and the
 * cookie store, performs it, takes over its cookies and byte count, and goes round again for a
 * redirect. Options, cookies, callbacks, connection and counters live in TImpl and outlast a
 * single request.
 */
#include "net/NVKHTTP.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "net/HTTPTransfer.h"

namespace {

// GetText reserves at most this much from Content-Length, so that a bogus
// length cannot make it ask for more than the body really needs.
constexpr long long MaxTextReserve = 256ll * 1024 * 1024;

}  // namespace

struct TNVKHTTP::TImpl {
  TNVKHTTPOptions Options;
  TNVKCookieManager Cookies;
  std::function<void(long long bytesSoFar)> OnProgress;
  std::function<void(const THTTPExchange&)> OnExchange;
  THTTPConnection Connection;
  TTraffic Traffic;

  // The request, and the redirect answers followed.
  void Get(const std::string& url, TBodySink& sink);
  // What an exchange received becomes the client's: its cookies, its bytes.
  void Take(const TTransferAnswer& answer, const TRequestURL& url);
};

void TNVKHTTP::TImpl::Get(const std::string& url, TBodySink& sink) {
  std::string current = url;
  for (int redirects = 0;;) {
    TTransferRequest request{ParseRequestURL(current), "", "", Options, bool(OnExchange)};
    // Neither a handle that cannot be made nor a proxy that cannot be used counts as a request.
    Connection.Handle();
    request.Proxy = ProxyURL(Options.ProxyParams);
    // Expired cookies go before the header is built, on every hop, because the conditions of
    // CookieHeader do not include expiry.
    Cookies.RemoveExpired(std::time(nullptr));
    request.Cookie =
        Cookies.CookieHeader(request.URL.Authority(), request.URL.Directory, request.URL.Secure);
    ++Traffic.Requests;
    TTransferAnswer answer = PerformTransfer(Connection, request, sink, OnProgress);
    // Comes before the rethrow, so that the bytes and cookies of a failed transfer are kept too.
    Take(answer, request.URL);
    if (answer.Failure) std::rethrow_exception(answer.Failure);
    // The request carries whether a handler is set. Without one the list has to be empty, as
    // calling an empty std::function throws.
    for (const THTTPExchange& exchange : answer.Exchanges) OnExchange(exchange);
    if (answer.Success) return;
    if (!answer.Redirect) {
      throw EIdHTTPProtocolException(answer.Code, answer.StatusLine, std::move(answer.ErrorBody));
    }
    // With a maximum of 5, four redirects are followed and the fifth ends the call normally, so
    // one call makes at most five requests.
    if (++redirects >= Options.RedirectMaximum) return;
    // Resolved against the hop just answered, not the first URL, so a relative Location works
    // after a change of host.
    current = ResolveLocation(current, answer.Location);
  }
}

void TNVKHTTP::TImpl::Take(const TTransferAnswer& answer, const TRequestURL& url) {
  Traffic.Bytes += answer.Bytes;
  // Only storing is switched off here; Get still sends what the store holds, filter cookies
  // included.
  if (!Options.AllowCookies) return;
  for (const std::string& setCookie : answer.SetCookies)
    Cookies.SetCookie(setCookie, url.Host, url.CookiePath, std::time(nullptr));
}

TNVKHTTP::TNVKHTTP() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Options.Request.UserAgent = AppUserAgent;
}

TNVKHTTP::~TNVKHTTP() = default;

void TNVKHTTP::Disconnect() { FImpl->Connection.Close(); }

std::string TNVKHTTP::GetText(const std::string& url) {
  class TTextSink : public TBodySink {
   public:
    void Expect(long long size) override {
      Text.reserve(static_cast<size_t>(std::min(size, MaxTextReserve)));
    }
    bool Write(const char* data, size_t size) override {
      Text.append(data, size);
      return true;
    }
    std::string Text;
  } sink;
  FImpl->Get(url, sink);
  // The sink is a local object that is not used again, so its text is moved out instead of copied.
  return std::move(sink.Text);
}

void TNVKHTTP::GetFile(const std::string& url, FILE* out) {
  class TFileSink : public TBodySink {
   public:
    explicit TFileSink(FILE* out) : Out(out) {}
    bool Write(const char* data, size_t size) override {
      return std::fwrite(data, 1, size, Out) == size;
    }
    FILE* Out;
  } sink(out);
  FImpl->Get(url, sink);
  // fwrite may only have filled the stdio buffer, so a full disk can show up as late as this
  // flush.
  if (std::fflush(out) != 0) throw EWriteError(SysErrorMessage(errno));
}

void TNVKHTTP::ResetCookies() { FImpl->Cookies = TNVKCookieManager(); }

void TNVKHTTP::AddFilterCookie(const std::string& cookie, const std::string& url) {
  AddFilterCookie(cookie, SplitURL(url));
}

void TNVKHTTP::AddFilterCookie(const std::string& cookie, const TURLElements& url) {
  // Domain and Path are overwritten below, so such attributes in the text have no effect. For host
  // "h", port "8080" and path "a/b/c.html" they become "h:8080" and "/a/b".
  TNVKCookie parsed = ParseSetCookie(cookie, "", "", std::time(nullptr));
  parsed.Domain = HostAndPort(url.Host, url.Port);
  parsed.Path = CookiePath(url.Path);
  FImpl->Cookies.AddCookie(parsed);
}

const TNVKHTTPOptions& TNVKHTTP::Options() const { return FImpl->Options; }
// Replaces the whole set, user agent included; to change one setting, start from a copy of
// Options().
void TNVKHTTP::SetOptions(const TNVKHTTPOptions& options) { FImpl->Options = options; }
TNVKCookieManager& TNVKHTTP::Cookies() { return FImpl->Cookies; }
const TNVKHTTP::TTraffic& TNVKHTTP::Traffic() const { return FImpl->Traffic; }

void TNVKHTTP::SetOnStatus(std::function<void(const std::string&)> onStatus) {
  FImpl->Connection.OnStatus = std::move(onStatus);
}

void TNVKHTTP::SetOnExchange(std::function<void(const THTTPExchange&)> onExchange) {
  FImpl->OnExchange = std::move(onExchange);
}

void TNVKHTTP::SetOnProgress(std::function<void(long long bytesSoFar)> onProgress) {
  FImpl->OnProgress = std::move(onProgress);
}
