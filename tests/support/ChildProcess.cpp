/*
 * Runs a program in a process group of its own, collects its output and yields its exit status.
 * The constructor makes the pipes, forks and execs; from then on captured output moves into memory
 * only inside ReadSome, which WaitForOutput, Wait and Stop call in their loops. Reap records the
 * status, and a negative FStatus stands for a child not yet collected. The demo server is such a
 * child, whose first output gives its port.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Close-on-exec keeps these ends out of other children; a stray copy of a write end would hold
// back the end of the stream.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// A pseudo-terminal as a pipe: the child writes on fds[1], the test reads fds[0].
void MakeTerminal(int fds[2], int columns) {
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&fds[0], &fds[1], nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  // openpty takes no close-on-exec flag, so both ends get it here.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// The test's environment with the entries of env put in or replacing theirs.
std::vector<std::string> Environment(const std::vector<std::string>& env) {
  std::vector<std::string> environment = env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its "=", so that an entry "HOME=/tmp" in env replaces "HOME=/root" but leaves
    // "HOMEPAGE=x" alone.
    const std::string name = text.substr(0, text.find('=') + 1);
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; }))
      environment.push_back(text);
  }
  return environment;
}

// Waits for the fd to be readable; false on time-out.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& argv)
    : TChildProcess(argv, TOptions()) {}

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const TOptions& options) {
  // Everything the child needs is made before fork: the test may run server threads.
  const std::vector<std::string> environment = Environment(options.Env);
  // These pointers lead into argv and environment, which must stay unchanged until the exec;
  // execve wants both lists closed by a null pointer.
  std::vector<char*> args, envp;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const bool capture = options.OutputFile.empty();
  int out[2] = {-1, -1}, err[2] = {-1, -1}, toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (capture) {
    options.TerminalColumns > 0 ? MakeTerminal(out, options.TerminalColumns) : MakePipe(out);
    MakePipe(err);
  }
  if (options.CommandPipes) {
    MakePipe(toChild);
    MakePipe(fromChild);
  }

  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    // The child leads a group whose number is its pid, so kill(-FPid) reaches it and its helpers
    // but not the test.
    setpgid(0, 0);
    if (capture) {
      // The copies that dup2 makes do not carry close-on-exec, so they outlive the exec while the
      // original ends close.
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
    } else {
      int log = open(options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (options.CommandPipes) {
      // Move both ends above 4 first, so that neither dup2 overwrites the other.
      int r = fcntl(toChild[0], F_DUPFD, 10), w = fcntl(fromChild[1], F_DUPFD, 10);
      dup2(r, 3);
      dup2(w, 4);
    }
    execve(args[0], args.data(), envp.data());
    // _exit skips the exit handlers and stdio buffers copied from the test; 127 is also the
    // shell's status for a command not found.
    _exit(127);
  }
  setpgid(FPid, FPid);  // also here, so that a kill right after the fork reaches the group
  if (capture) {
    // With the parent's copies of the write ends left open, reading would never come to an end.
    close(out[1]);
    close(err[1]);
    FOutFd = out[0];
    FErrFd = err[0];
  }
  if (options.CommandPipes) {
    close(toChild[0]);
    close(fromChild[1]);
    FToChild = toChild[1];
    FFromChild = fromChild[0];
  }
}

TChildProcess::~TChildProcess() {
  if (FStatus < 0 && FPid > 0) {
    kill(-FPid, SIGKILL);
    Reap(true);
  }
  for (int fd : {FOutFd, FErrFd, FToChild, FFromChild})
    if (fd >= 0) close(fd);
}

// False only when neither stream is open any more; a time-out gives true, so callers keep their
// own deadlines.
bool TChildProcess::ReadSome(int timeoutMs) {
  if (FOutFd < 0 && FErrFd < 0) return false;
  // poll passes over a negative fd and leaves its revents 0, so a stream already closed needs no
  // case of its own.
  pollfd fds[2] = {{FOutFd, POLLIN, 0}, {FErrFd, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return true;
  int* fdOf[2] = {&FOutFd, &FErrFd};
  std::string* textOf[2] = {&FOut, &FErr};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      textOf[i]->append(buffer, static_cast<size_t>(got));
    } else {
      // Reached at the end of a pipe and also on a read error, which is how a terminal reports
      // that its other side has closed.
      close(*fdOf[i]);
      *fdOf[i] = -1;
    }
  }
  return true;
}

// Searches all the standard output so far, so text that came earlier counts at once; gives up
// early when both streams have closed.
bool TChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (FOut.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end || !ReadSome(100)) return false;
  }
  return true;
}

void TChildProcess::Signal(int signal) { kill(FPid, signal); }

int TChildProcess::Reap(bool wait) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(FPid, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG waitpid gives 0 while the child still runs, which becomes -1 here and leaves
  // FStatus as it was.
  if (r != FPid) return -1;
  // A signal's death is told as a shell does: SIGKILL, 9, gives 137.
  FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return FStatus;
}

int TChildProcess::Wait() {
  if (FStatus >= 0) return FStatus;
  // Drains the output before reaping, as a child blocked on a full pipe would never exit.
  while (ReadSome(1000)) {
  }
  return Reap(true);
}

int TChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
  if (FStatus >= 0) return FStatus;
  // Goes to the whole group, whereas Signal reaches the leader alone.
  kill(-FPid, signal);
  const auto until = std::chrono::steady_clock::now() + grace;
  while (Reap(false) < 0) {
    if (std::chrono::steady_clock::now() >= until) {
      kill(-FPid, SIGKILL);
      Reap(true);
      break;
    }
    // Reading lets a child that is blocked on output finish within the grace; with no stream left
    // ReadSome returns at once, and the sleep keeps the loop from spinning.
    if (!ReadSome(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-FPid, SIGKILL);  // helpers of the group that outlived the leader
  return FStatus;
}

bool TChildProcess::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of the bytes, so the rest is offered again from done.
    ssize_t n = write(FToChild, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Appends what one read brings, at most 65536 bytes, so a longer message needs further calls;
// time-out, end and error all give false.
bool TChildProcess::Read(std::string& bytes, std::chrono::milliseconds timeout) {
  if (!WaitReadable(FFromChild, timeout)) return false;
  char buffer[65536];
  ssize_t n = read(FFromChild, buffer, sizeof buffer);
  if (n <= 0) return false;
  bytes.append(buffer, static_cast<size_t>(n));
  return true;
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

namespace {

std::vector<std::string> DemoServerArgs(const std::string& dataDir, const std::string& logFile,
                                        const std::string& clockFile) {
  std::vector<std::string> args = {NAVEKO_DEMO_SERVER, "--port", "0"};
  if (!dataDir.empty()) args.insert(args.end(), {"--data", dataDir});
  if (!logFile.empty()) args.insert(args.end(), {"--log", logFile});
  if (!clockFile.empty()) args.insert(args.end(), {"--clock", clockFile});
  return args;
}

}  // namespace

TDemoServerProcess::TDemoServerProcess(const std::string& dataDir, const std::string& logFile,
                                       const std::string& clockFile)
    : FProcess(DemoServerArgs(dataDir, logFile, clockFile)) {
  if (!FProcess.WaitForOutput("\n", std::chrono::seconds(10)))
    throw std::runtime_error("the demo server did not start: " + FProcess.Err());
  // stoi stops at the line's end: "40123\n" gives 40123. Waiting for the newline ensures that the
  // number is not read half written.
  FPort = std::stoi(FProcess.Out());
}

int TDemoServerProcess::Stop() { return FProcess.Stop(SIGTERM, std::chrono::seconds(5)); }
