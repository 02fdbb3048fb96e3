#include "cli/CliMain.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>

#include "cli/CliLock.h"
#include "cli/CliServer.h"
#include "cli/CliVerify.h"
#include "cli/TerminalWindow.h"
#include "config/NVKConst.h"
#include "config/NVKTextCodec.h"

namespace {

// A lock-free atomic, so that the handler may set it on whichever thread the signal meets.
TStopFlag gStopSignal{0};
static_assert(TStopFlag::is_always_lock_free);

extern "C" void OnStopSignal(int signal) { gStopSignal = signal; }

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Output piped into a reader that quits (| head) must not kill a job in mid-download.
  signal(SIGPIPE, SIG_IGN);
}

int TerminalWidth(int fd) {
  struct winsize size = {};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

int CliMain(int argc, char** argv, ITickClock& clock) {
  TCliCommand command;
  try {
    command = ParseCliCommand(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ECliUsage& e) {
    std::cerr << CP932ToUTF8(CliUsageErrorText(e.Message)) << "\n";
    return CliExitUsage;
  }
  if (command.Kind == TCliCommandKind::Help) {
    std::cout << CliUsageText();
    return CliExitOK;
  }
  if (command.Kind == TCliCommandKind::Version) {
    std::cout << CP932ToUTF8(AppTitle) << " " << AppVersion << "\n";
    return CliExitOK;
  }

  // The check and the listings read saved files only, and the index page has a lock of its
  // own, so they run beside a job.
  if (command.Kind == TCliCommandKind::Verify)
    return RunVerify(command, GetProgramFolders(), std::cout, std::cerr);
  // It takes the lock itself, and only where it writes.
  if (command.Kind == TCliCommandKind::Server)
    return RunServerCommand(command.ServerArgs, GetProgramFolders(), std::cout, std::cerr);
  const bool beside = command.Kind == TCliCommandKind::List ||
                      command.Kind == TCliCommandKind::Servers ||
                      command.Kind == TCliCommandKind::Index;
  std::optional<TNVKSingleInstance> guard;
  if (!beside) {
    if (const std::optional<int> status = TakeProgramLock(guard, std::cerr)) return *status;
  }

  InstallStopSignals();
  // discover without a file writes its batch lines on the output; the log goes to the errors.
  const bool listOnOutput = command.Kind == TCliCommandKind::Discover && command.ListFile.empty();
  const int logFd = listOnOutput ? STDERR_FILENO : STDOUT_FILENO;
  const bool terminal = isatty(logFd) == 1;
  TTerminalWindow window(listOnOutput ? std::cerr : std::cout, std::cerr, terminal,
                         terminal ? TerminalWidth(logFd) : 0, command.Options);
  TCliRunner runner(window, clock, gStopSignal);
  return runner.Run(command, GetProgramFolders());
}
