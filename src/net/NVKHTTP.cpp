#include "net/NVKHTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "config/NVKConst.h"
#include "config/NVKResourceString.h"

namespace {

// GetText reserves at most this much from Content-Length, so that a bogus
// length cannot make it ask for more than the body really needs.
constexpr long long MaxTextReserve = 256ll * 1024 * 1024;

}  // namespace

TNVKHTTP::TNVKHTTP() {
  FOptions.Request.UserAgent = AppUserAgent;
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TNVKHTTP::~TNVKHTTP() {
  // Whoever listens to the status may be gone already; closing says nothing.
  FSocket = -1;
  FOnStatus = nullptr;
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

void TNVKHTTP::DoStatus(const std::string& text) {
  if (FOnStatus) FOnStatus(text);
}

void TNVKHTTP::Disconnect() {
  if (!FCurl) return;
  if (FSocket != -1) DoStatus(SStatusDisconnecting);
  curl_easy_cleanup(static_cast<CURL*>(FCurl));
  FCurl = nullptr;
  if (FSocket != -1) {
    FSocket = -1;
    DoStatus(SStatusDisconnected);
  }
}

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
  Get(url, sink);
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
  Get(url, sink);
  if (std::fflush(out) != 0) throw EWriteError(SysErrorMessage(errno));
}

void TNVKHTTP::ResetCookies() { FCookies = TNVKCookieManager(); }

void TNVKHTTP::AddFilterCookie(const std::string& cookie, const std::string& url) {
  AddFilterCookie(cookie, SplitURL(url));
}

void TNVKHTTP::AddFilterCookie(const std::string& cookie, const TURLElements& url) {
  TNVKCookie parsed = ParseSetCookie(cookie, "", "", std::time(nullptr));
  parsed.Domain = HostAndPort(url.Host, url.Port);
  parsed.Path = CookiePath(url.Path);
  FCookies.AddCookie(parsed);
}
