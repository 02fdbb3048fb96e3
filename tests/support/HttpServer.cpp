#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int BoundSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

THttpServer::THttpServer(std::unique_ptr<httplib::Server> server) : FServer(std::move(server)) {
  // Head and body leave in separate writes; without this a kept connection
  // waits for the client's delayed ACK on every answer.
  FServer->set_tcp_nodelay(true);
}

THttpServer::~THttpServer() {
  // stop() only reaches a server whose accept loop has begun.
  while (FThread.joinable() && !FServer->is_running()) std::this_thread::yield();
  FServer->stop();
  if (FThread.joinable()) FThread.join();
}

void THttpServer::Start() {
  // The socket listens once bound, so clients may connect before the thread runs.
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("cannot bind the test server");
  FThread = std::thread([this] { FServer->listen_after_bind(); });
}

std::string THttpServer::URL(const std::string& pathAndQuery) const {
  const bool secure = dynamic_cast<httplib::SSLServer*>(FServer.get()) != nullptr;
  return (secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(FPort) +
         pathAndQuery;
}

int RefusedPort() {
  int port = 0;
  close(BoundSocket(port));
  return port;
}
