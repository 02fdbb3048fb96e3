#pragma once
// The failures of the HTTP client. Their messages are the system's own texts.

#include <string>

#include "config/NVKSysUtils.h"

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
