#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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
  // Port 0, left by the zeroed address, lets the system choose; getsockname then reads back its
  // choice.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

TRawServer::TRawServer(THandler handler) : FHandler(std::move(handler)) {
  FListener = BoundSocket(FPort);
  if (listen(FListener, 16) != 0 || pipe(FStopPipe) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  FAcceptor = std::thread([this] {
    for (;;) {
      pollfd fds[2] = {{FListener, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
      // A closed write end shows up as POLLHUP, which poll reports without being asked, hence the
      // test for any revents.
      if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
      const int connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::lock_guard lock(FMutex);
      FThreads.emplace_back([this, connection] { Serve(connection); });
    }
  });
}

TRawServer::~TRawServer() {
  // The order matters: once the acceptor is joined, FThreads can no longer grow and is walked
  // without the lock. The descriptors that the threads poll are closed last.
  close(FStopPipe[1]);
  FAcceptor.join();
  for (std::thread& thread : FThreads) thread.join();
  close(FStopPipe[0]);
  close(FListener);
}

void TRawServer::Serve(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) break;
    const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  {
    // Recorded before the answer leaves, so a client holding its answer finds its head in Heads().
    std::lock_guard lock(FMutex);
    FHeads.push_back(head);
  }
  const std::optional<std::string> answer = FHandler(head);
  if (answer) {
    // MSG_NOSIGNAL turns a write to a departed client into an error instead of a SIGPIPE that
    // would end the test process.
    send(connection, answer->data(), answer->size(), MSG_NOSIGNAL);
  } else {
    pollfd stop = {FStopPipe[0], POLLIN, 0};
    poll(&stop, 1, -1);
  }
  close(connection);
}

std::string TRawServer::URL(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + pathAndQuery;
}

std::vector<std::string> TRawServer::Heads() const {
  std::lock_guard lock(FMutex);
  return FHeads;
}

THttpServer::THttpServer(std::unique_ptr<httplib::Server> server) : FServer(std::move(server)) {
  // Head and body leave in separate writes; without this a kept connection
  // waits for the client's delayed ACK on every answer.
  FServer->set_tcp_nodelay(true);
}

THttpServer::~THttpServer() {
  // stop() only reaches a server whose accept loop has begun.
  while (FThread.joinable() && !FServer->is_running()) std::this_thread::yield();
  // Makes listen_after_bind return, without which the join would wait forever.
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
  // FServer is held by its base type, so only the runtime type tells TLS.
  const bool secure = dynamic_cast<httplib::SSLServer*>(FServer.get()) != nullptr;
  return (secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(FPort) +
         pathAndQuery;
}

int RefusedPort() {
  int port = 0;
  close(BoundSocket(port));
  return port;
}
