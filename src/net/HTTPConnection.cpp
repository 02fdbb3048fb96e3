/*
 * Keeps one lazily made curl handle between requests and turns changes of its open socket into
 * status texts. Connected records the socket, and SocketClosed or Close sets it back to -1.
 */
#include "net/HTTPConnection.h"

#include <mutex>

#include "config/NVKResourceString.h"
#include "net/NVKHTTPErrors.h"

THTTPConnection::THTTPConnection() {
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THTTPConnection::~THTTPConnection() {
  // Whoever listens to the status may be gone already; closing says nothing.
  FSocket = -1;
  OnStatus = nullptr;
  if (FCurl) curl_easy_cleanup(FCurl);
}

CURL* THTTPConnection::Handle() {
  if (!FCurl) FCurl = curl_easy_init();
  if (!FCurl) throw EIdException("curl_easy_init failed");
  return FCurl;
}

void THTTPConnection::Close() {
  if (!FCurl) return;
  if (FSocket != -1) Status(SStatusDisconnecting);
  curl_easy_cleanup(FCurl);
  FCurl = nullptr;
  // The cleanup may already have reported the close through SocketClosed, which resets FSocket;
  // the test keeps "Disconnected." from being said twice.
  if (FSocket != -1) {
    FSocket = -1;
    Status(SStatusDisconnected);
  }
}

void THTTPConnection::Connected(int socket) {
  FSocket = socket;
  Status(SStatusConnected);
}

void THTTPConnection::SocketClosed(int socket) {
  if (socket != FSocket) return;
  FSocket = -1;
  Status(SStatusDisconnected);
}

void THTTPConnection::Status(const std::string& text) const {
  if (OnStatus) OnStatus(text);
}
