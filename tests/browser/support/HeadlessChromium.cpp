/*
 * Drives a Chromium process over its debugging pipe with JSON messages, each ended by a zero byte.
 * Call sends a numbered request and reads on until the answer with that number comes; WaitUntil
 * reads on until a condition holds. Both draw on Next, the one place that takes messages out of
 * FBuffer and passes events to OnEvent. Events are therefore delivered only while one of the two
 * is running, on the caller's own thread.
 */
#include "HeadlessChromium.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string THeadlessChromium::Executable() {
  // A CHROMIUM that is set but empty counts as unset.
  if (const char* own = getenv("CHROMIUM"); own && *own) return own;
  return FindOnPath("chromium");
}

THeadlessChromium::THeadlessChromium(const std::string& executable) {
  signal(SIGPIPE, SIG_IGN);  // a browser that has gone shows as a failed write
  std::string pattern = std::filesystem::temp_directory_path().string() + "/naveko-chromium-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  // mkdtemp has replaced the X's in the string itself, so the paths inside the folder can only be
  // formed after it.
  FProfile = pattern + "/profile";
  FLogFile = pattern + "/chromium.log";
  std::filesystem::create_directory(FProfile);
  std::vector<std::string> argv = {executable,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + FProfile,
                                   "--remote-debugging-pipe"};
  // The sandbox cannot run as root; the project's users are not root.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("about:blank");
  TChildProcess::TOptions options;
  options.OutputFile = FLogFile;
  options.CommandPipes = true;
  FProcess = std::make_unique<TChildProcess>(argv, options);
  // A program that could not be executed shows up only here, as a call that fails. The process is
  // stopped before its log is read, so the message holds all it wrote.
  try {
    Call("Browser.getVersion");
  } catch (const std::exception& e) {
    FProcess->Stop(SIGKILL, std::chrono::milliseconds(0));
    throw std::runtime_error(std::string(e.what()) + "; chromium's output:\n" + ReadAll(FLogFile));
  }
}

THeadlessChromium::~THeadlessChromium() {
  if (FProcess) {
    // Browser.close lets it write its profile and end; kill whatever is left after a grace.
    FProcess->Write(TJson{{"id", FNextId++}, {"method", "Browser.close"}}.dump() +
                    std::string(1, '\0'));
    // Signal 0 sends nothing: this waits up to five seconds for the browser to end by itself, and
    // then the group is killed.
    FProcess->Stop(0, std::chrono::milliseconds(5000));
    FProcess.reset();
  }
  std::error_code ignored;
  // Removed only after the process has ended, since a running browser could still write here. The
  // parent folder holds both the profile and the log, and the error_code form keeps the destructor
  // from throwing.
  std::filesystem::remove_all(std::filesystem::path(FProfile).parent_path(), ignored);
}

std::string THeadlessChromium::OpenTab() {
  const std::string target =
      Call("Target.createTarget", {{"url", "about:blank"}})["targetId"].get<std::string>();
  // With flatten, the tab's messages share the one pipe and are told apart by sessionId, the value
  // returned here for use in Call and for matching events.
  return Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"]
      .get<std::string>();
}

THeadlessChromium::TJson THeadlessChromium::Call(const std::string& method, const TJson& params,
                                                 const std::string& session,
                                                 std::chrono::milliseconds timeout) {
  const int id = FNextId++;
  TJson message{{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  if (!FProcess->Write(message.dump() + std::string(1, '\0')))
    throw std::runtime_error("chromium has gone (" + method + ")");
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    TJson answer = Next(until);
    if (answer.is_null()) throw std::runtime_error("no answer to " + method);
    // Events have no id, and Next has already handed them to OnEvent. A late answer to a call that
    // timed out carries an older id and is dropped here too.
    if (!answer.contains("id") || answer["id"] != id) continue;
    if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
    return answer.value("result", TJson::object());
  }
}

bool THeadlessChromium::WaitUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before any reading, so one that already holds returns at once.
  // Otherwise it is tested again after each message, as OnEvent may have changed what it looks at.
  while (!done())
    if (Next(until).is_null()) return false;
  return true;
}

// Returns null on time-out or when the pipe ends, which the callers treat alike.
THeadlessChromium::TJson THeadlessChromium::Next(std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (auto end = FBuffer.find('\0'); end != std::string::npos) {
      TJson message = TJson::parse(FBuffer.substr(0, end));
      // Taken out before OnEvent runs, so a handler that throws does not leave the message to be
      // delivered twice.
      FBuffer.erase(0, end + 1);
      if (message.contains("method") && OnEvent)
        OnEvent(message["method"].get<std::string>(), message.value("params", TJson::object()),
                message.value("sessionId", std::string()));
      return message;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !FProcess->Read(FBuffer, left)) return nullptr;
  }
}

std::string FilePath(const std::string& url) {
  std::string path = url.substr(7, url.find_first_of("?#") - 7);
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}
