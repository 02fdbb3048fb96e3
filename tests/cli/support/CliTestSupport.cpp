/*
 * Gives the tests throwaway folders, whole-file helpers and child processes whose output is
 * collected in memory. ReadSome drains standard output and standard error together, and both
 * WaitForOutput and Wait are built on it, so a child that fills one pipe is not stuck while the
 * test reads the other. Nothing is read between those calls. The demo server is such a child, and
 * the first line it prints gives its port.
 */
#include "CliTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "NVKTextCodec.h"

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
  char pattern[] = "/tmp/nvk-cli-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  fs::remove_all(FPath, ec);
}

void WriteTestIni(const fs::path& folder, int port, const std::vector<std::string>& ids,
                  int interval) {
  std::string ini = "[Grobal]\r\nVersion=1\r\nLogPath=\"" + (folder / "log").string() +
                    "/\"\r\nDownloadInterval=" + std::to_string(interval) +
                    "\r\nCompleteArchive=0\r\n";
  for (const std::string& id : ids) {
    ini += "[Server_" + id + "]\r\nServerName=\"" + UTF8ToCP932("試験サーバ ") + id +
           "\"\r\nURL=\"http://127.0.0.1:" + std::to_string(port) + "/kvr/\"\r\n";
  }
  WriteFile(folder / "naveko.ini", ini);
}

std::vector<std::string> ListFiles(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
  // Directory iteration has no fixed order; sorted lists can be compared directly.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TChildProcess::TChildProcess(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env) {
  // Everything the child needs is made before fork: the test may run server threads.
  std::vector<std::string> environment = env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    // The name is compared with its "=", so an override of PATH_X=1 leaves PATH alone. An
    // overridden variable is skipped here and stands once in the child's environment.
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; }))
      environment.push_back(text);
  }
  // These arrays only point into argv and environment, so neither may change from here until
  // execve.
  std::vector<char*> args, envp;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  int out[2], err[2];
  // The close-on-exec flag keeps the pipe ends out of the executed program; the copies dup2 makes
  // do not carry it.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  FPid = fork();
  if (FPid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held a write end, its own reads would never meet the end of the stream.
  close(out[1]);
  close(err[1]);
  FOutFd = out[0];
  FErrFd = err[0];
}

TChildProcess::~TChildProcess() {
  // A negative FStatus means Wait has not finished, so the child must be killed and reaped here.
  // After Wait the process ID may belong to another process.
  if (FStatus < 0 && FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  for (int fd : {FOutFd, FErrFd})
    if (fd >= 0) close(fd);
}

bool TChildProcess::ReadSome(int timeoutMs) {
  pollfd fds[2] = {{FOutFd, POLLIN, 0}, {FErrFd, POLLIN, 0}};
  const int n = (FOutFd >= 0) + (FErrFd >= 0);
  if (n == 0) return false;
  if (FOutFd < 0) fds[0].fd = -1;
  if (FErrFd < 0) fds[1].fd = -1;
  // A timeout still returns true, since the streams are open; false means both have ended.
  if (poll(fds, 2, timeoutMs) <= 0) return true;
  int* fdOf[2] = {&FOutFd, &FErrFd};
  std::string* textOf[2] = {&FOut, &FErr};
  for (int i = 0; i < 2; ++i) {
    // A hang-up without data also sets revents; read then gives 0 and the stream is closed below.
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      textOf[i]->append(buffer, static_cast<size_t>(got));
    } else {
      close(*fdOf[i]);
      *fdOf[i] = -1;
    }
  }
  return true;
}

bool TChildProcess::WaitForOutput(const std::string& text, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (FOut.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end || !ReadSome(100)) return false;
  }
  return true;
}

void TChildProcess::Signal(int signal) { kill(FPid, signal); }

int TChildProcess::Wait() {
  while (ReadSome(1000)) {
  }
  int status = 0;
  waitpid(FPid, &status, 0);
  // A child ended by SIGTERM (15) gives 143.
  FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return FStatus;
}

TDemoServerProcess::TDemoServerProcess(const std::string& dataDir, const std::string& logFile)
    : FProcess({NAVEKO_DEMO_SERVER, "--port", "0", "--data", dataDir, "--log", logFile}) {
  // The line end shows that the whole number has arrived. If this throws, FProcess is already
  // built and its destructor ends the child.
  if (!FProcess.WaitForOutput("\n", std::chrono::seconds(10)))
    throw std::runtime_error("the demo server did not start: " + FProcess.Err());
  FPort = std::stoi(FProcess.Out());
}

std::string TestVillageData() { return NAVEKO_TEST_DATA; }
