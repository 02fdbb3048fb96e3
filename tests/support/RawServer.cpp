/*
 * Runs a small HTTP server on one background thread. Loop accepts a connection, Handle reads and
 * records the request head and picks a handler, and the handler answers through TRawConnection
 * before Loop closes the socket. FLock guards the handlers and the recorded requests, which the
 * test's thread shares with the server's.
 */
#include "RawServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "VillageServer.h"

namespace {

std::string Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

bool TRawConnection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by default
    // end the test process. One call may take only part of the bytes, hence the loop.
    ssize_t n = ::send(FFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void TRawConnection::Answer(int status, const std::string& body, const std::string& extraHeaders) {
  // Extra headers have to bring their own CRLF after each one, because the CRLF that follows them
  // here ends the head.
  Send("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
       "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
       "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
}

void TRawConnection::WaitForPeer() {
  char buffer[4096];
  while (!FStopping) {
    pollfd p{FFd, POLLIN, 0};
    // The 50 ms limit brings the loop back to FStopping even when the peer stays silent.
    if (::poll(&p, 1, 50) > 0 && ::recv(FFd, buffer, sizeof buffer, 0) <= 0) return;
  }
}

void TRawConnection::Reset() {
  // Lingering for 0 seconds makes the later close in Loop drop unsent data and send a reset. The
  // socket is still open when this returns.
  linger l{1, 0};
  ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

TRawServer::TRawServer() {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(FListen, 16) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");
  FPort = ntohs(address.sin_port);
  // Started last, when the socket listens and the members declared after FThread, such as FLock,
  // already exist for Loop to use.
  FThread = std::thread([this] { Loop(); });
}

TRawServer::~TRawServer() {
  FStopping = true;
  // The flag is set first so that Loop can end, and the socket is closed only after the join
  // because Loop polls it until then. A handler that blocks has to watch Stopping(), or this waits
  // for it.
  FThread.join();
  ::close(FListen);
}

TRawServer::TRawServer(const THeadAnswer& answer) : TRawServer() {
  OnAny([answer](TRawConnection& connection) {
    if (const std::optional<std::string> bytes = answer(connection.Head))
      connection.Send(*bytes);
    else
      connection.WaitForPeer();
  });
}

std::string TRawServer::Origin() const { return "http://127.0.0.1:" + std::to_string(FPort); }

std::string TRawServer::URL(const std::string& pathAndQuery) const {
  return Origin() + pathAndQuery;
}

void TRawServer::OnAny(THandler handler) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnyHandler = std::move(handler);
}

void TRawServer::On(const std::string& target, THandler handler) {
  std::lock_guard<std::mutex> lock(FLock);
  FHandlers[target] = std::move(handler);
}

void TRawServer::Serve(const std::string& target, const std::string& body, int status) {
  On(target, [body, status](TRawConnection& c) { c.Answer(status, body); });
}

void TRawServer::ServeVillage() {
  // The engine tests' village server knows the village; its answers are taken over as bytes.
  TVillageServer village;
  // Only the bodies are copied, so the temporary server can go when this function returns.
  village.ServeVillage();
  httplib::Client client("127.0.0.1", village.Port());
  for (const std::string& target : VillageRequestOrder()) {
    auto answer = client.Get(target.c_str());
    if (!answer || answer->status != 200) throw std::runtime_error("village lacks " + target);
    Serve(target, answer->body);
  }
}

std::vector<std::string> TRawServer::Requests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}

std::vector<std::string> TRawServer::Heads() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FHeads;
}

void TRawServer::Loop() {
  while (!FStopping) {
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Handle(fd);
    ::close(fd);
  }
}

void TRawServer::Handle(int fd) {
  TRawConnection connection(fd, FStopping);
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (FStopping) return;
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  // Whatever came after the blank line is cut off, so Head never holds part of a request body.
  head.resize(head.find("\r\n\r\n") + 4);
  // For "GET /kvr/ HTTP/1.1" start is 4 and the next space is at 9, which gives the five
  // characters "/kvr/".
  const size_t start = head.find(' ') + 1;
  connection.Target = head.substr(start, head.find(' ', start) - start);
  connection.Head = head;
  // A copy, so that the handler runs after the lock is released. It may then call On or Requests
  // itself, and a test can read the requests while a handler is still waiting.
  THandler handler;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FRequests.push_back(connection.Target);
    FHeads.push_back(head);
    auto found = FHandlers.find(connection.Target);
    handler = found != FHandlers.end() ? found->second : FAnyHandler;
  }
  if (handler)
    handler(connection);
  else
    connection.Answer(404, "not found");
}
