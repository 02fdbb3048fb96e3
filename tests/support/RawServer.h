#pragma once
// A game server on loopback that writes its answers byte by byte on a plain socket, so that
// it can misbehave as no HTTP library would: cut a head or a body short, reset the
// connection, stall, lie about the length. One connection at a time, one request on each.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One accepted connection and the request read from it.
class TRawConnection {
 public:
  TRawConnection(int fd, const std::atomic<bool>& stopping) : FFd(fd), FStopping(stopping) {}

  std::string Target;  // the request target, as sent
  std::string Head;    // the whole request head

  // False when the peer has gone.
  bool Send(const std::string& bytes);
  // A whole answer with its length, closed after it.
  void Answer(int status, const std::string& body, const std::string& extraHeaders = "");
  // Waits until the peer closes or the server stops, reading whatever comes.
  void WaitForPeer();
  // Closes with a reset instead of a graceful end.
  void Reset();
  bool Stopping() const { return FStopping; }

 private:
  int FFd;
  const std::atomic<bool>& FStopping;
};

class TRawServer {
 public:
  using THandler = std::function<void(TRawConnection&)>;

  // An answer made from the request head alone: the bytes to send before the connection
  // closes, or none to keep the connection open and silent until the peer goes.
  using THeadAnswer = std::function<std::optional<std::string>(const std::string& head)>;

  TRawServer();  // listening on 127.0.0.1, on a port the system picks
  // Every target answered by answer.
  explicit TRawServer(const THeadAnswer& answer);
  ~TRawServer();
  TRawServer(const TRawServer&) = delete;
  TRawServer& operator=(const TRawServer&) = delete;

  int Port() const { return FPort; }
  std::string Origin() const;                              // "http://127.0.0.1:<port>"
  std::string URL(const std::string& pathAndQuery) const;  // Origin() + pathAndQuery

  // The handler of one request target; a target without one goes to the handler of OnAny,
  // or gets a 404 when there is none.
  void On(const std::string& target, THandler handler);
  void OnAny(THandler handler);
  void Serve(const std::string& target, const std::string& body, int status = 200);
  // The finished village 5 of the engine tests' data under /kvr/index.cgi.
  void ServeVillage();

  std::vector<std::string> Requests() const;  // targets in the order they came
  std::vector<std::string> Heads() const;     // whole request heads, in the same order

 private:
  void Loop();
  void Handle(int fd);

  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStopping{false};
  std::thread FThread;
  mutable std::mutex FLock;
  std::map<std::string, THandler> FHandlers;
  THandler FAnyHandler;
  std::vector<std::string> FRequests;
  std::vector<std::string> FHeads;
};
