// Throughput and memory of the HTTP client against a loopback server in the
// same process. Counters: peak_rss_MiB is the process's peak resident memory
// during the run; text_copies is the peak memory that GetText added, in units
// of the page's size.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "net/NVKHTTP.h"

namespace {

constexpr size_t Chunk = 1 << 20;
constexpr size_t FileSize = size_t{1} << 30;  // 1 GiB
constexpr size_t PageSize = 20'000'000;       // 20 MB

// Serves /file and /page from one repeated chunk, so the server holds no body.
class TBenchServer {
 public:
  TBenchServer() : FChunk(Chunk, 'k') {
    Serve("/file", FileSize);
    Serve("/page", PageSize);
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::yield();
  }
  ~TBenchServer() {
    FServer.stop();
    FThread.join();
  }
  std::string URL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
  }

 private:
  void Serve(const std::string& path, size_t size) {
    FServer.Get(path, [this, size](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(size, "application/octet-stream",
                               [this](size_t, size_t length, httplib::DataSink& sink) {
                                 return sink.write(FChunk.data(), std::min(length, Chunk));
                               });
    });
  }

  std::string FChunk;
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
};

TBenchServer& Server() {
  static TBenchServer server;
  return server;
}

long long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size(), field) == 0) return std::stoll(line.substr(field.size()));
  }
  return -1;
}

// Starts a new peak: from here on VmHWM counts from the current resident size.
void ResetPeakRSS() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_GetFile1GiB(benchmark::State& state) {
  TBenchServer& server = Server();
  TNVKHTTP http;
  ResetPeakRSS();
  for (auto _ : state) {
    FILE* out = std::fopen("/dev/null", "wb");
    http.GetFile(server.URL("/file"), out);
    http.Disconnect();
    std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
  state.counters["peak_rss_MiB"] = static_cast<double>(StatusKiB("VmHWM:")) / 1024;
}
BENCHMARK(BM_GetFile1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GetText20MB(benchmark::State& state) {
  TBenchServer& server = Server();
  TNVKHTTP http;
  double copies = 0;
  for (auto _ : state) {
    const long long before = StatusKiB("VmRSS:");
    ResetPeakRSS();
    const std::string page = http.GetText(server.URL("/page"));
    http.Disconnect();
    copies = std::max(copies, static_cast<double>(StatusKiB("VmHWM:") - before) * 1024 / PageSize);
    benchmark::DoNotOptimize(page.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PageSize));
  state.counters["text_copies"] = copies;
  state.counters["peak_rss_MiB"] = static_cast<double>(StatusKiB("VmHWM:")) / 1024;
}
BENCHMARK(BM_GetText20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
