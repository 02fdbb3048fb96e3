#pragma once
// The soak's game servers: one host each on 127.0.0.1, serving copies of the demo village
// under village numbers of their own, logging every request with the time of the driven
// program's clock, and, when made hostile, failing some answers as a seed decides. A kill
// switch shared by the hosts ends the program with SIGKILL at one request of one host.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HttpServer.h"

enum class TSoakFault { None, Unavailable, Stalled, CutMidBody };

// One request as a host saw it.
struct TSoakRequest {
  long long Stamp = -1;  // the driven clock's time when it came, in ms; -1 when unreadable
  std::string Target;
  int Status = 0;
  TSoakFault Fault = TSoakFault::None;
  bool Saved = false;  // a 200 whose body went out whole
};

// "/kvr/?vid=12&turn=0..." -> 12; 0 for a target of no village (robots.txt, an asset).
int TargetVid(const std::string& target);
// The village's own view, which a resumed job fetches again.
bool IsEndPage(const std::string& target);

// Holds the answer of one request (before its first byte, or halfway through its body)
// until the program's other engines have settled into their waits, then kills the program.
class TSoakKillSwitch {
 public:
  void Arm(size_t host, int request, bool midBody);
  void Disarm();
  // The clock file of the run, whose ".working" file tells when the other engines wait.
  void SetClockFile(const std::filesystem::path& clockFile);
  // The program of the run; 0 once it has ended.
  void SetProcess(pid_t pid);
  bool Fired() const;
  // For a host's request-th request of the run: whether it is the one, and where.
  std::optional<bool> MidBodyAt(size_t host, int request) const;
  // Waits for the program to settle, kills it and waits until it has gone.
  void Fire();

 private:
  mutable std::mutex FLock;
  std::condition_variable FProcessKnown;
  size_t FHost = 0;
  int FRequest = 0;  // 0: disarmed
  bool FMidBody = false;
  pid_t FPid = 0;
  bool FFired = false;
  std::filesystem::path FWorking;
};

class TSoakHost {
 public:
  // Serves the demo village as each of vids, from a data folder made below dataFolder; with
  // a missing image named, the host has no such file and answers it with 404.
  TSoakHost(size_t index, const std::vector<int>& vids, const std::filesystem::path& dataFolder,
            const std::string& missingImage, TSoakKillSwitch& killSwitch);

  int Port() const { return FServer.Port(); }
  // From now on the answers fail as the seed decides; nullopt: they never do.
  void SetHostile(std::optional<std::uint64_t> seed);
  // A new run of the program, whose clock is published in clockFile: the request count
  // starts again and the log is handed over and emptied.
  std::vector<TSoakRequest> BeginRun(const std::filesystem::path& clockFile);

 private:
  void Answer(const httplib::Request& req, httplib::Response& res);
  TSoakFault FaultFor(const std::string& target);
  // An answer of an earlier run is not marked: its log has been handed over.
  void MarkSaved(int run, size_t entry);

  size_t FIndex;
  std::filesystem::path FData;
  TSoakKillSwitch& FKillSwitch;
  std::mutex FLock;
  std::optional<std::uint64_t> FSeed;
  std::map<std::string, int> FAttempts;  // by target, while hostile
  std::filesystem::path FClockFile;
  int FRun = 0;
  int FRequests = 0;  // of the run
  std::vector<TSoakRequest> FLog;
  // Last, so that it stops before the state its handlers use goes.
  THttpServer FServer;
};

// The images of the demo village, as a host's files name them ("kvr/img/wave.png").
const std::vector<std::string>& SoakImages();
