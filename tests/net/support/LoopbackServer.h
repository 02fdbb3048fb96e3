// Servers on 127.0.0.1 at a port the system picks, for the client's tests.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A TCP server that reads each request head and answers with raw bytes that
// the handler gives, then closes the connection. A handler that gives nothing
// keeps the connection open and silent until the server stops.
class TRawServer {
 public:
  using THandler = std::function<std::optional<std::string>(const std::string& head)>;

  explicit TRawServer(THandler handler);
  ~TRawServer();

  int Port() const { return FPort; }
  std::string URL(const std::string& pathAndQuery) const;
  std::vector<std::string> Heads() const;

 private:
  void Serve(int connection);

  THandler FHandler;
  int FListener = -1;
  int FPort = 0;
  int FStopPipe[2] = {-1, -1};
  mutable std::mutex FMutex;
  std::vector<std::string> FHeads;
  std::vector<std::thread> FThreads;
  std::thread FAcceptor;
};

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
