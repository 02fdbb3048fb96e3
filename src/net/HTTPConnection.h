#pragma once
// The connection that the HTTP client keeps between requests: curl's handle, for connection
// reuse, the socket it has open, and the status texts of the connection's phases. Inside
// net/ only.

#include <curl/curl.h>

#include <functional>
#include <string>

class THTTPConnection {
 public:
  // curl's global initialisation comes with the first connection of the process.
  THTTPConnection();
  ~THTTPConnection();
  THTTPConnection(const THTTPConnection&) = delete;
  THTTPConnection& operator=(const THTTPConnection&) = delete;

  // The handle, made when there is none; EIdException when curl cannot make one.
  CURL* Handle();
  // Closes the open connection, if any ("Disconnecting.", "Disconnected.").
  void Close();

  // The socket the request goes out on ("Connected."), and the one open, -1 when none.
  void Connected(int socket);
  int Socket() const { return FSocket; }
  // curl has closed a socket; the connected one says "Disconnected.".
  void SocketClosed(int socket);

  void Status(const std::string& text) const;
  std::function<void(const std::string&)> OnStatus;

 private:
  CURL* FCurl = nullptr;
  int FSocket = -1;
};
