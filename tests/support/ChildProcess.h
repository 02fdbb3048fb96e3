#pragma once
// A program started by a test, in a process group of its own so that stopping it also ends
// the helpers it forks; the group is killed when the object goes.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class TChildProcess {
 public:
  struct TOptions {
    // NAME=VALUE entries added to the test's environment.
    std::vector<std::string> Env{};
    // Standard output and error go to this file (appended); when empty they are read
    // through pipes into Out and Err.
    std::string OutputFile{};
    // Pipes on fds 3 (the child reads) and 4 (the child writes), for Write and Read.
    bool CommandPipes = false;
    // More than 0: the standard output is a pseudo-terminal of this many columns instead
    // of a pipe (the output is read into Out all the same).
    int TerminalColumns = 0;
  };

  explicit TChildProcess(const std::vector<std::string>& argv);
  TChildProcess(const std::vector<std::string>& argv, const TOptions& options);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  const std::string& Out() const { return FOut; }
  const std::string& Err() const { return FErr; }

  // Reads the output until it holds text; false when the time ran out or the output ended.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  // The signal to the program itself.
  void Signal(int signal);
  // Reads the output to its end and returns the exit status, or 128 + the signal that
  // ended the program.
  int Wait();
  // The signal to the whole group; after grace the group is killed. The status as Wait
  // gives it.
  int Stop(int signal, std::chrono::milliseconds grace);

  // Bytes to fd 3 of the child; false when the child has gone.
  bool Write(const std::string& bytes);
  // Whatever the child wrote on fd 4 within the time-out, appended; false on time-out or
  // end of file.
  bool Read(std::string& bytes, std::chrono::milliseconds timeout);

 private:
  // Reads what has come on the output pipes within the time-out; false once both ended.
  bool ReadSome(int timeoutMs);
  int Reap(bool wait);

  pid_t FPid = -1;
  int FOutFd = -1;
  int FErrFd = -1;
  int FToChild = -1;
  int FFromChild = -1;
  std::string FOut;
  std::string FErr;
  int FStatus = -1;
};

// The directory entry of PATH that holds an executable of that name, or empty.
std::string FindOnPath(const std::string& name);

// naveko-demo-server on a port the system picks, serving dataDir (its own data when empty)
// and logging its requests to logFile (none when empty), each line ending with the time
// that a driven client publishes in clockFile when one is named.
class TDemoServerProcess {
 public:
  explicit TDemoServerProcess(const std::string& dataDir = "", const std::string& logFile = "",
                              const std::string& clockFile = "");
  int Port() const { return FPort; }
  // SIGTERM, then its exit status.
  int Stop();

 private:
  TChildProcess FProcess;
  int FPort = 0;
};
