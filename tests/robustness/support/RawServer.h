#pragma once
// A game server on loopback that writes its answers byte by byte on a plain socket, so that
// it can misbehave as no HTTP library would: cut a head or a body short, reset the
// connection, stall, lie about the length. One connection at a time, one request on each.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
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

  TRawServer();  // listening on 127.0.0.1, on a port the system picks
  ~TRawServer();
  TRawServer(const TRawServer&) = delete;
  TRawServer& operator=(const TRawServer&) = delete;

  int Port() const { return FPort; }
  std::string Origin() const;  // "http://127.0.0.1:<port>"

  // The handler of one request target; an unknown target gets a 404.
  void On(const std::string& target, THandler handler);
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
  std::vector<std::string> FRequests;
  std::vector<std::string> FHeads;
};

// The files that a whole job of village 5 for server T1 leaves below the log folder, as the
// engine tests keep them (relative paths, sorted), and the bytes of one of them.
const std::vector<std::string>& SavedVillageFiles();
std::string SavedVillageFile(const std::string& relative);
// The bytes of a file of the engine tests' village as the server sends it (village/<name>).
std::string VillageFixture(const std::string& name);
