// The cookie store fed with the Set-Cookie headers of hostile answers: every header is
// taken or dropped without failing, the store keeps one cookie per name and domain, and the
// Cookie header of a request holds only what the sending rule lets through.
//
// Input: the request URL on the first line, then one Set-Cookie value per line.

#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "net/NVKHTTP.h"
#include "web/NVKWebUtils.h"

namespace {

constexpr std::time_t kNow = 1700000000;

// The request's directory: "/" and the URL path up to its last "/".
std::string Directory(const TURLElements& url) {
  const size_t slash = url.Path.rfind('/');
  return "/" + (slash == std::string::npos ? "" : url.Path.substr(0, slash + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::AsText(data, size);
  const TURLElements url = SplitURL(fuzz::CutLine(text));
  const std::string authority = url.Host + (url.Port.empty() ? "" : ":" + url.Port);
  const std::string directory = Directory(url);

  TNVKHTTP http;
  http.AddFilterCookie("layoutfilter=1", url);
  http.AddFilterCookie("fixedfilter=0", url);
  TNVKCookieManager& store = http.Cookies();
  for (const std::string& header : fuzz::Lines(text)) {
    const size_t before = store.Cookies().size();
    store.SetCookie(header, url.Host, directory, kNow);
    FUZZ_CHECK(store.Cookies().size() <= before + 1);
  }

  std::set<std::pair<std::string, std::string>> keys;
  for (const TNVKCookie& c : store.Cookies()) {
    FUZZ_CHECK(!c.Name.empty());
    FUZZ_CHECK(keys.insert({c.Name, c.Domain}).second);
  }

  for (bool secure : {false, true}) {
    // Each pair sent is a stored cookie that the request may carry.
    const std::string header = store.CookieHeader(authority, directory, secure);
    FUZZ_CHECK(header.find('\n') == std::string::npos);
    size_t sent = 0;
    for (const TNVKCookie& c : store.Cookies()) {
      const bool carried = !c.Value.empty() && (secure || !c.Secure) &&
                           authority.find(c.Domain) != std::string::npos &&
                           directory.starts_with(c.Path);
      if (carried) {
        FUZZ_CHECK(header.find(c.Name + "=" + c.Value) != std::string::npos);
        sent += c.Name.size() + 1 + c.Value.size() + (sent ? 2 : 0);
      }
    }
    FUZZ_CHECK(header.size() == sent);
  }

  // Dropping the expired ones leaves exactly those still valid, in their order.
  std::vector<TNVKCookie> valid;
  for (const TNVKCookie& c : store.Cookies())
    if (!c.HasExpires || c.Expires > kNow) valid.push_back(c);
  store.RemoveExpired(kNow);
  FUZZ_CHECK(store.Cookies().size() == valid.size());
  for (size_t i = 0; i < valid.size(); ++i)
    FUZZ_CHECK(store.Cookies()[i].Name == valid[i].Name &&
               store.Cookies()[i].Domain == valid[i].Domain);
  return 0;
}
