#include "SoakHost.h"

#include <signal.h>

#include <charconv>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

#include "DemoVillage.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long the other engines may take to save what they have and go into their waits; the
// check counts an answer that went out whole as saved, so the kill must not come before.
constexpr auto SettleLimit = 60s;
// Far below the client's read time-out: a stalled answer still arrives.
constexpr auto StallTime = 300ms;
// A target fails at most this many times; its next request is answered.
constexpr int FaultyAttempts = 2;

// The demo village 1 as village vid: its pages link their own village by number.
void WriteVillage(const fs::path& from, const fs::path& to, int vid) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    std::string page = ReadFile(entry.path());
    for (size_t at = page.find("vid=1"); at != std::string::npos; at = page.find("vid=1", at + 4))
      page.replace(at, 5, "vid=" + std::to_string(vid));
    WriteFile(to / entry.path().filename(), page);
  }
}

// The clock's time as the driven program last published it. The file is replaced whole,
// but a request may come before the first publication.
long long ReadClock(const fs::path& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ifstream in(file);
    long long ms = 0;
    if (in >> ms) return ms;
    std::this_thread::sleep_for(1ms);
  }
  return -1;
}

// One fault decision: the seed, the target and its attempt give the same answer in every
// run of the soak, whatever the order of the requests.
TSoakFault DrawFault(std::uint64_t seed, const std::string& target, int attempt) {
  std::uint64_t hash = 14695981039346656037ull ^ seed;
  for (unsigned char c : target + "#" + std::to_string(attempt))
    hash = (hash ^ c) * 1099511628211ull;
  std::mt19937_64 draw(hash);
  const unsigned roll = draw() % 100;
  if (roll < 4) return TSoakFault::Unavailable;
  if (roll < 8) return TSoakFault::CutMidBody;
  if (roll < 14) return TSoakFault::Stalled;
  return TSoakFault::None;
}

}  // namespace

int TargetVid(const std::string& target) {
  const size_t at = target.find("vid=");
  int vid = 0;
  if (at != std::string::npos)
    std::from_chars(target.data() + at + 4, target.data() + target.size(), vid);
  return vid;
}

bool IsEndPage(const std::string& target) {
  return target == "/kvr/?vid=" + std::to_string(TargetVid(target));
}

const std::vector<std::string>& SoakImages() {
  static const std::vector<std::string> images = {"kvr/img/kvr-title.png", "kvr/img/wave.png",
                                                  "common/img/lamp.png", "doc/favicon.png"};
  return images;
}

void TSoakKillSwitch::Arm(size_t host, int request, bool midBody) {
  std::lock_guard lock(FLock);
  FHost = host;
  FRequest = request;
  FMidBody = midBody;
  FFired = false;
}

void TSoakKillSwitch::Disarm() { Arm(0, 0, false); }

void TSoakKillSwitch::SetProcess(pid_t pid) {
  {
    std::lock_guard lock(FLock);
    FPid = pid;
  }
  FProcessKnown.notify_all();
}

bool TSoakKillSwitch::Fired() const {
  std::lock_guard lock(FLock);
  return FFired;
}

std::optional<bool> TSoakKillSwitch::MidBodyAt(size_t host, int request) const {
  std::lock_guard lock(FLock);
  if (FRequest == 0 || host != FHost || request != FRequest) return std::nullopt;
  return FMidBody;
}

void TSoakKillSwitch::SetClockFile(const fs::path& clockFile) {
  std::lock_guard lock(FLock);
  FWorking = clockFile;
  FWorking += ".working";
}

void TSoakKillSwitch::Fire() {
  // The held answer's engine works; the clock cannot move until it is killed, so once every
  // other engine waits, it waits until then.
  const fs::path working = [this] {
    std::lock_guard lock(FLock);
    return FWorking;
  }();
  for (auto waited = 0ms; waited < SettleLimit; waited += 5ms) {
    std::error_code missing;
    if (fs::exists(working, missing) && ReadFile(working) == "1") break;
    std::this_thread::sleep_for(5ms);
  }
  std::unique_lock lock(FLock);
  // The first request may come before the test has learnt the program's number.
  FProcessKnown.wait(lock, [this] { return FPid != 0; });
  kill(FPid, SIGKILL);
  FFired = true;
}

TSoakHost::TSoakHost(size_t index, const std::vector<int>& vids, const fs::path& dataFolder,
                     const std::string& missingImage, TSoakKillSwitch& killSwitch)
    : FIndex(index), FData(dataFolder), FKillSwitch(killSwitch) {
  const fs::path demo = NAVEKO_DEMO_DATA;
  fs::create_directories(FData);
  fs::copy(demo / "files", FData / "files", fs::copy_options::recursive);
  if (!missingImage.empty()) fs::remove(FData / "files" / missingImage);
  for (int vid : vids)
    WriteVillage(demo / "villages/1", FData / "villages" / std::to_string(vid), vid);
  FServer.Server().Get(
      ".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
  FServer.Start();
}

void TSoakHost::SetHostile(std::optional<std::uint64_t> seed) {
  std::lock_guard lock(FLock);
  FSeed = seed;
  FAttempts.clear();
}

std::vector<TSoakRequest> TSoakHost::BeginRun(const fs::path& clockFile) {
  std::lock_guard lock(FLock);
  FClockFile = clockFile;
  ++FRun;
  FRequests = 0;
  return std::exchange(FLog, {});
}

TSoakFault TSoakHost::FaultFor(const std::string& target) {
  if (!FSeed) return TSoakFault::None;
  const int attempt = FAttempts[target]++;
  return attempt < FaultyAttempts ? DrawFault(*FSeed, target, attempt) : TSoakFault::None;
}

void TSoakHost::MarkSaved(int run, size_t entry) {
  std::lock_guard lock(FLock);
  if (run == FRun) FLog[entry].Saved = true;
}

void TSoakHost::Answer(const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> file;
  if (req.path == "/kvr/") {
    if (auto page = demo::VillagePageFile(req.params)) file = "villages/" + *page;
  } else if (auto path = demo::StaticFile(req.path)) {
    file = "files/" + *path;
  }
  std::error_code ec;
  const bool found = file && fs::is_regular_file(FData / *file, ec);
  const int status = found ? 200 : 404;
  const std::string body =
      found ? ReadFile(FData / *file) : "<html><body>404 Not Found</body></html>\n";
  const std::string type = found ? demo::ContentType(*file) : "text/html";

  size_t entry = 0;
  int run = 0, request = 0;
  TSoakFault fault = TSoakFault::None;
  fs::path clockFile;
  {
    std::lock_guard lock(FLock);
    if (found) fault = FaultFor(req.target);
    run = FRun;
    request = ++FRequests;
    clockFile = FClockFile;
  }
  const std::optional<bool> killMidBody = FKillSwitch.MidBodyAt(FIndex, request);
  if (killMidBody) fault = TSoakFault::None;
  const long long stamp = ReadClock(clockFile);
  {
    std::lock_guard lock(FLock);
    entry = FLog.size();
    FLog.push_back({stamp, req.target, fault == TSoakFault::Unavailable ? 503 : status, fault});
  }
  if (killMidBody && !*killMidBody) {
    FKillSwitch.Fire();
    res.status = 503;
    return;
  }
  if (fault == TSoakFault::Unavailable) {
    res.status = 503;
    res.set_content("<html><body>503 Service Unavailable</body></html>\n", "text/html");
    return;
  }
  res.status = status;
  // The body goes out in two parts when something happens between them.
  const size_t half = fault != TSoakFault::None || killMidBody ? body.size() / 2 : body.size();
  res.set_content_provider(body.size(), type.c_str(),
                           [=, this](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset == half) {
                               if (killMidBody) {
                                 FKillSwitch.Fire();
                                 return false;
                               }
                               if (fault == TSoakFault::CutMidBody) return false;
                               if (fault == TSoakFault::Stalled)
                                 std::this_thread::sleep_for(StallTime);
                             }
                             const size_t end = offset < half ? half : body.size();
                             if (!sink.write(body.data() + offset, end - offset)) return false;
                             if (end == body.size() && status == 200) MarkSaved(run, entry);
                             return true;
                           });
}
