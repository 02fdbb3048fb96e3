// The WARC writer on one core: the records of 100 MB of answers (100 exchanges of 1 MB of
// page-like text) written at zlib's default level, each record its own gzip member, and the
// same file read back as verify reads it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "archive/WarcReader.h"
#include "archive/WarcWriter.h"

namespace {

constexpr int kExchanges = 100;
constexpr size_t kBodySize = 1024 * 1024;

// Page-like text: repeated markup with numbers that change, so it compresses as pages do.
std::string Body() {
  std::string body;
  for (int line = 0; body.size() < kBodySize; ++line)
    body += "<div class=\"mes\"><span id=\"m" + std::to_string(line * 7919 % 100003) +
            "\">\x93\xfa\x96\x7b\x8c\xea " + std::to_string(line) + "</span></div>\r\n";
  body.resize(kBodySize);
  return body;
}

std::string TempPath() {
  return "/tmp/naveko-warc-bench-" + std::to_string(::getpid()) + ".warc.gz";
}

void WriteAll(const std::string& path, const std::string& body) {
  std::remove(path.c_str());
  TWarcWriter writer(path);
  writer.WriteInfo({"NAVEKO bench", "HN", "bench", "http://127.0.0.1/kvr/?vid=1", 10, 0, 1});
  const std::string response =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (int i = 0; i < kExchanges; ++i)
    writer.WriteExchange({"http://127.0.0.1/kvr/?vid=1&turn=" + std::to_string(i), "127.0.0.1",
                          std::chrono::system_clock::now(),
                          "GET /kvr/?vid=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", response});
  writer.Close();
}

void BM_WriteRecordsOf100MB(benchmark::State& state) {
  const std::string body = Body();
  const std::string path = TempPath();
  for (auto _ : state) WriteAll(path, body);
  state.SetBytesProcessed(state.iterations() * kExchanges * static_cast<int64_t>(kBodySize));
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteRecordsOf100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRecordsOf100MB(benchmark::State& state) {
  const std::string path = TempPath();
  WriteAll(path, Body());
  for (auto _ : state) benchmark::DoNotOptimize(ReadWarcFile(path).size());
  state.SetBytesProcessed(state.iterations() * kExchanges * static_cast<int64_t>(kBodySize));
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadRecordsOf100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
