/*
 * Forks a program into a process group of its own, connects its standard streams and, if asked,
 * two command pipes, and then serves the parent's timed reads, writes and the final stop. The
 * constructor settles which pipe ends each side keeps; the read methods wait in poll first, so a
 * silent child costs no more than the time-out. Stop reaps the child and sets FReaped, after which
 * further calls, the destructor's included, signal nothing.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Close-on-exec keeps these descriptors out of exec'd programs; the child passes on the ends it
// needs through duplicates, which don't carry the flag.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Waits for the fd to be readable; false on time-out.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    // A hang-up also makes poll return a positive count, so the caller goes on to read and finds
    // the end of file there.
    return n > 0;
  }
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const TOptions& options) {
  int out[2] = {-1, -1}, toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (options.PipeStdout) MakePipe(out);
  if (options.CommandPipes) {
    MakePipe(toChild);
    MakePipe(fromChild);
  }
  // The pointers borrow argv's strings, and execv needs the closing null. Building the array
  // before the fork leaves the child no allocation to do.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    setpgid(0, 0);
    int log = open(options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    dup2(options.PipeStdout ? out[1] : log, STDOUT_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (options.CommandPipes) {
      // Move both ends above 4 first, so that neither dup2 overwrites the other.
      int r = fcntl(toChild[0], F_DUPFD, 10), w = fcntl(fromChild[1], F_DUPFD, 10);
      dup2(r, 3);
      dup2(w, 4);
    }
    execv(args[0], args.data());
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and Stop can report the 127.
    _exit(127);
  }
  setpgid(FPid, FPid);  // also here, so that a kill right after the fork reaches the group
  if (options.PipeStdout) {
    // With its own copy of the write end open, the parent would never see end of file.
    close(out[1]);
    FStdout = out[0];
  }
  if (options.CommandPipes) {
    close(toChild[0]);
    close(fromChild[1]);
    FToChild = toChild[1];
    FFromChild = fromChild[0];
  }
}

TChildProcess::~TChildProcess() {
  Stop(SIGKILL, std::chrono::milliseconds(0));
  for (int fd : {FStdout, FToChild, FFromChild})
    if (fd >= 0) close(fd);
}

bool TChildProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // One read may bring several lines or part of one: after "a\nb" this call returns "a" and "b"
    // waits for its newline.
    if (auto nl = FLineBuffer.find('\n'); nl != std::string::npos) {
      line = FLineBuffer.substr(0, nl);
      FLineBuffer.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(FStdout, left)) return false;
    char buffer[4096];
    ssize_t n = read(FStdout, buffer, sizeof buffer);
    if (n <= 0) return false;
    FLineBuffer.append(buffer, static_cast<size_t>(n));
  }
}

bool TChildProcess::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(FToChild, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TChildProcess::Read(std::string& bytes, std::chrono::milliseconds timeout) {
  if (!WaitReadable(FFromChild, timeout)) return false;
  char buffer[65536];
  ssize_t n = read(FFromChild, buffer, sizeof buffer);
  if (n <= 0) return false;
  bytes.append(buffer, static_cast<size_t>(n));
  return true;
}

int TChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
  if (FPid <= 0 || FReaped) return -1;
  // A negative pid addresses the whole group. Signal 0 delivers nothing, which turns Stop into a
  // wait of at most the grace time.
  kill(-FPid, signal);
  const auto until = std::chrono::steady_clock::now() + grace;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid) break;
    if (r < 0 && errno != EINTR) {
      FReaped = true;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= until) {
      kill(-FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      FReaped = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FReaped = true;
  kill(-FPid, SIGKILL);  // helpers of the group that outlived the leader
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}
