/*
 * Runs an httplib server on its own thread and answers each GET from a table keyed by the exact
 * target, query included. Serve and Remove may change the table while the server runs, so they
 * share FLock with the handler. VillageFiles feeds both the table and VillageRequestOrder, so the
 * order of its entries matters as well as their content. A target missing from the table gets 404
 * but is still recorded.
 */
#include "VillageServer.h"

#include <httplib.h>

#include <stdexcept>

#include "TestFiles.h"

namespace {

const std::string V = "/kvr/index.cgi?vid=5";

// Target and data file of every answer of the village.
const std::vector<std::pair<std::string, std::string>> VillageFiles = {
    {"/robots.txt", "village/robots.txt"},
    {V, "village/end.html"},
    {"/kvr/img/a.png", "village/a.png"},
    {"/common/style.css", "village/style.css"},
    {"/kvr/js/app.js", "village/app.js"},
    {V + "&cmd=vinfo", "village/vinfo.html"},
    {V + "&turn=0&move=page&pageno=1&row=200", "village/0_1.html"},
    {V + "&turn=0&row=200&cmd=memo", "village/0_memo.html"},
    {V + "&turn=0&row=200&cmd=hist", "village/0_hist.html"},
    {V + "&turn=1&move=page&pageno=1&row=200", "village/1_1.html"},
    {"/kvr/img/b.png", "village/b.png"},
    {V + "&turn=1&move=page&pageno=2&row=200", "village/1_2.html"},
    {V + "&turn=1&row=200&cmd=memo", "village/1_memo.html"},
    {V + "&turn=1&row=200&cmd=hist", "village/1_hist.html"},
};

}  // namespace

const std::vector<std::string>& VillageRequestOrder() {
  static const std::vector<std::string> targets = [] {
    std::vector<std::string> t;
    for (const auto& [target, file] : VillageFiles) t.push_back(target);
    return t;
  }();
  return targets;
}

std::string VillageTarget(const std::string& target, const std::string& folder) {
  const std::string kvr = "/kvr/";
  // With folder "/game/", "/kvr/img/a.png" becomes "/game/img/a.png", while "/robots.txt" and
  // "/common/style.css" stay as they are.
  return target.starts_with(kvr) ? folder + target.substr(kvr.size()) : target;
}

TVillageServer::TVillageServer() : FServer(std::make_unique<httplib::Server>()) {
  FServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    // The callback runs before FLock is taken, so it may call Serve, Remove or Requests without
    // deadlock, and a change it makes applies to this very request.
    if (OnRequest) OnRequest(request.target);
    std::lock_guard<std::mutex> lock(FLock);
    FRequests.push_back(request.target);
    auto answer = FAnswers.find(request.target);
    if (answer == FAnswers.end()) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    response.status = answer->second.Status;
    response.set_content(answer->second.Body, "text/html; charset=Shift_JIS");
  });
  // The socket listens from here on; connections wait in its backlog until the loop runs.
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("cannot listen on loopback");
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  // stop() only ends a loop that has begun.
  while (!FServer->is_running()) std::this_thread::yield();
}

TVillageServer::~TVillageServer() {
  FServer->stop();
  // The thread must be joined before its member is destroyed, as destroying a joinable std::thread
  // ends the program.
  FThread.join();
}

std::string TVillageServer::Origin() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void TVillageServer::Serve(const std::string& target, const std::string& body, int status) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers[target] = {body, status};
}

void TVillageServer::Remove(const std::string& target) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers.erase(target);
}

void TVillageServer::ServeVillage(const std::string& folder) {
  for (const auto& [target, file] : VillageFiles)
    Serve(VillageTarget(target, folder), EngineData(file));
}

void TVillageServer::ServeVillageAs(int vid) {
  // For vid 7, "/kvr/index.cgi?vid=5&cmd=vinfo" is served as "/kvr/index.cgi?vid=7&cmd=vinfo". The
  // bodies are still those of village 5.
  for (const auto& [target, file] : VillageFiles)
    if (target.starts_with(V))
      Serve("/kvr/index.cgi?vid=" + std::to_string(vid) + target.substr(V.size()),
            EngineData(file));
}

std::vector<std::string> TVillageServer::Requests() const {
  // The copy is made under the lock, so the caller can walk it while new requests arrive.
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}
