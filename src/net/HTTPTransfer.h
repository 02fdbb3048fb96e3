#pragma once
// One exchange of the HTTP client, on the connection that the client keeps between
// requests. The exchange gets what it needs as values and hands back what it received
// (the answer's head, its cookies, its byte count), so that the client alone keeps its
// cookie store and counters. Inside net/ only.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "net/HTTPConnection.h"
#include "net/NVKHTTP.h"
#include "net/RequestURL.h"

// Where the body of a successful answer goes.
class TBodySink {
 public:
  virtual ~TBodySink() = default;
  virtual void Expect(long long /*size*/) {}
  virtual bool Write(const char* data, size_t size) = 0;
};

struct TTransferRequest {
  TRequestURL URL;
  std::string Cookie;  // the value of the "Cookie" header, empty for none
  std::string Proxy;   // ProxyURL of the options' proxy, empty for none
  TNVKHTTPOptions Options;
  bool Capture = false;  // keep the exchanges as they go over the wire
};

// What one exchange received: the head of the last answer read, the error body, the
// Set-Cookie values of every answer in order, and the body bytes of every answer. Failure
// holds what ended it early; the rest is what had arrived by then.
struct TTransferAnswer {
  std::string StatusLine;
  int Code = 0;  // 0: the status line holds no code that can be read
  std::string Location;
  bool Redirect = false;
  bool Success = false;
  std::string ErrorBody;
  std::vector<std::string> SetCookies;
  long long Bytes = 0;
  std::vector<THTTPExchange> Exchanges;  // with Capture, in the order sent
  std::exception_ptr Failure;
};

// Sends the request and reads the answer into sink (a successful one) or ErrorBody; the
// answer itself is judged by the caller. onProgress is called as curl's progress goes.
TTransferAnswer PerformTransfer(THTTPConnection& connection, const TTransferRequest& request,
                                TBodySink& sink,
                                const std::function<void(long long bytesSoFar)>& onProgress);
