// naveko-demo-server: a small KVR game server on 127.0.0.1 that serves the bundled demo
// villages under /kvr/, for the demo job and the tests.
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "DemoVillage.h"

namespace {

constexpr int kDefaultPort = 18461;

const char* const kUsage =
    "usage: naveko-demo-server [--port N] [--log FILE] [--clock FILE] [--data DIR]\n"
    "  --port N    listen on 127.0.0.1:N (default 18461; 0 picks a free port);\n"
    "              the port is the first line of the output\n"
    "  --log FILE  write one line per request: method, target, status and Cookie,\n"
    "              separated by tabs\n"
    "  --clock FILE  end each line of the log with one more field: the text of FILE,\n"
    "              where a driven client publishes its virtual time\n"
    "  --data DIR  serve the pages of DIR (default: the bundled data folder)\n";

struct TOptions {
  int Port = kDefaultPort;
  std::string LogFile;
  std::string ClockFile;
  std::filesystem::path DataDir = NAVEKO_DEMO_DATA;
};

// Reads the options; false for a usage error. --help prints the usage and exits.
bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--port") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), options.Port);
      if (ec != std::errc() || end != value.data() + value.size() || options.Port < 0 ||
          options.Port > 65535)
        return false;
    } else if (arg == "--log") {
      options.LogFile = value;
    } else if (arg == "--clock") {
      options.ClockFile = value;
    } else if (arg == "--data") {
      options.DataDir = value;
    } else {
      return false;
    }
  }
  return true;
}

// The text of the clock file, empty while there is none.
std::string ClockTime(const std::string& file) {
  std::ifstream in(file);
  std::string time;
  std::getline(in, time);
  return time;
}

// Stops the server on SIGINT or SIGTERM. The signals are blocked in every thread and taken
// here, so that the stop runs outside a signal handler.
void StopOnSignal(httplib::Server& server, const sigset_t& signals) {
  int signal = 0;
  sigwait(&signals, &signal);
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  server.stop();
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(options.DataDir / "villages", ec) ||
      !std::filesystem::is_directory(options.DataDir / "files", ec)) {
    std::cerr << "naveko-demo-server: no demo data in " << options.DataDir.string() << "\n";
    return 1;
  }
  std::ofstream log;
  if (!options.LogFile.empty()) {
    log.open(options.LogFile, std::ios::trunc);
    if (!log) {
      std::cerr << "naveko-demo-server: cannot write " << options.LogFile << "\n";
      return 1;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  httplib::Server server;
  // SO_REUSEADDR alone: a second server on a busy port must fail, not share it.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  demo::ServeDemo(server, options.DataDir);
  std::mutex logMutex;
  // Logged when the answer is ready, before it goes out: a client that asks again only once
  // it has its answer then finds its requests in the log in the order it made them, even
  // when each came on a connection of its own and another thread answered it.
  if (log.is_open()) {
    server.set_post_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(logMutex);
      log << req.method << '\t' << req.target << '\t' << res.status << '\t'
          << req.get_header_value("Cookie");
      if (!options.ClockFile.empty()) log << '\t' << ClockTime(options.ClockFile);
      log << std::endl;
    });
  }

  const char* const host = "127.0.0.1";
  int port = options.Port;
  if (port == 0) {
    port = server.bind_to_any_port(host);
  } else if (!server.bind_to_port(host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "naveko-demo-server: cannot listen on " << host << ":" << options.Port << "\n";
    return 1;
  }
  std::cout << port << "\n"
            << "Serving the demo villages at http://" << host << ":" << port << "/kvr/"
            << std::endl;

  std::thread(StopOnSignal, std::ref(server), std::cref(signals)).detach();
  return server.listen_after_bind() ? 0 : 1;
}
