// A cpp-httplib server on 127.0.0.1 at a port the system picks, and a port where nothing
// listens.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

// A cpp-httplib server running on its own thread from construction on.
// Register the handlers on Server before calling Start.
class THttpServer {
 public:
  explicit THttpServer(
      std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>());
  ~THttpServer();

  void Start();
  httplib::Server& Server() { return *FServer; }
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>" followed by the path (or https:// for TLS).
  std::string URL(const std::string& pathAndQuery) const;

 private:
  std::unique_ptr<httplib::Server> FServer;
  int FPort = 0;
  std::thread FThread;
};

// A port on 127.0.0.1 that nothing listens on.
int RefusedPort();
