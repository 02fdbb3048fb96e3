#pragma once
// A program started by a test in a process group of its own, so that stopping it also ends
// the helpers it forks; the group is killed when the object goes.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class TChildProcess {
 public:
  struct TOptions {
    // Standard output goes to a pipe that ReadLine reads; otherwise to outputFile.
    bool PipeStdout = false;
    std::string OutputFile = "/dev/null";  // standard error, and output when not piped
    // Pipes on fds 3 (the child reads) and 4 (the child writes), for Write and Read.
    bool CommandPipes = false;
  };

  TChildProcess(const std::vector<std::string>& argv, const TOptions& options);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  // A line of standard output without its newline; false on end of file or time-out.
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
  // Bytes to fd 3 of the child; false when the child has gone.
  bool Write(const std::string& bytes);
  // Whatever the child wrote on fd 4 within the time-out, appended; false on time-out or
  // end of file.
  bool Read(std::string& bytes, std::chrono::milliseconds timeout);
  // Sends the signal to the group and waits for the child, then kills the group; the exit
  // status, or -1 when it had to be killed or ended by a signal.
  int Stop(int signal, std::chrono::milliseconds grace);

 private:
  pid_t FPid = -1;
  int FStdout = -1;
  int FToChild = -1;
  int FFromChild = -1;
  std::string FLineBuffer;
  bool FReaped = false;
};

// The directory entry of PATH that holds an executable of that name, or empty.
std::string FindOnPath(const std::string& name);
