#pragma once
// A game server on loopback for the tests: answers fixed bodies by request target (path and
// query, as sent) and records the targets in the order they came in.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class TVillageServer {
 public:
  TVillageServer();  // listening on 127.0.0.1, on a port the system picks
  ~TVillageServer();

  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>"
  std::string Origin() const;

  void Serve(const std::string& target, const std::string& body, int status = 200);
  void Remove(const std::string& target);
  // The finished village 5 of data/village under /kvr/index.cgi, with robots.txt and assets;
  // with another folder, what lies under /kvr/ lies there (VillageTarget).
  void ServeVillage(const std::string& folder = "/kvr/");
  // The pages of village 5 (not its robots.txt and assets) answered under number vid too.
  void ServeVillageAs(int vid);

  std::vector<std::string> Requests() const;
  // Called on the server's thread with each target, before it is answered.
  std::function<void(const std::string& target)> OnRequest;

 private:
  struct TAnswer {
    std::string Body;
    int Status = 200;
  };

  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FLock;
  std::map<std::string, TAnswer> FAnswers;
  std::vector<std::string> FRequests;
};

// The targets of village 5, in the order a whole job asks for them.
const std::vector<std::string>& VillageRequestOrder();
// A target of village 5 as ServeVillage(folder) serves it.
std::string VillageTarget(const std::string& target, const std::string& folder);
