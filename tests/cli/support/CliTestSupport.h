// Folders, settings, child processes and the demo server for the tests of naveko-cli.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The folder with a trailing "/", as the program folder is given.
  std::string Dir() const { return FPath.string() + "/"; }

 private:
  std::filesystem::path FPath;
};

// naveko.ini in `folder` with the log folder `folder`/log/ and one server per ID, each
// pointing at the game CGI /kvr/ of 127.0.0.1:port.
void WriteTestIni(const std::filesystem::path& folder, int port,
                  const std::vector<std::string>& ids = {"TEST"}, int interval = 10);

// The files below `folder`, relative to it and sorted.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// A child process whose standard output and error are read through pipes.
class TChildProcess {
 public:
  // env entries NAME=VALUE are added to the test's environment. terminalColumns > 0: the
  // standard output is a pseudo-terminal of that width instead of a pipe.
  TChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                int terminalColumns = 0);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Reads the output until it holds `text`; false when the time ran out or the output ended.
  bool WaitForOutput(const std::string& text, std::chrono::seconds timeout);
  void Signal(int signal);
  // Reads both streams to their end and returns the exit status, or 128 + the signal that
  // ended the process.
  int Wait();

  pid_t Pid() const { return FPid; }
  const std::string& Out() const { return FOut; }
  const std::string& Err() const { return FErr; }

 private:
  bool ReadSome(int timeoutMs);

  pid_t FPid = -1;
  int FOutFd = -1;
  int FErrFd = -1;
  std::string FOut;
  std::string FErr;
  int FStatus = -1;
};

// naveko-demo-server on a port the system picks, serving `dataDir`, logging to `logFile`.
class TDemoServerProcess {
 public:
  TDemoServerProcess(const std::string& dataDir, const std::string& logFile);

  int Port() const { return FPort; }

 private:
  TChildProcess FProcess;
  int FPort = 0;
};

// The test's data folder of villages and files, in the demo server's layout.
std::string TestVillageData();
