#pragma once
// Headless Chromium driven over the DevTools protocol on its debugging pipe (fds 3 and 4,
// one JSON message per NUL), with a new empty profile that goes with the object.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"

class THeadlessChromium {
 public:
  using TJson = nlohmann::json;
  static constexpr std::chrono::milliseconds DefaultTimeout{15000};

  // The executable: $CHROMIUM when set, otherwise chromium on PATH; empty when neither.
  static std::string Executable();
  // Starts the browser; throws with the reason when it does not answer.
  explicit THeadlessChromium(const std::string& executable);
  ~THeadlessChromium();
  THeadlessChromium(const THeadlessChromium&) = delete;
  THeadlessChromium& operator=(const THeadlessChromium&) = delete;

  // A new tab, attached; its session id.
  std::string OpenTab();
  // A command, in a session when one is given; its result. Throws on an error answer or a
  // time-out. Events that come in meanwhile are handed to OnEvent.
  TJson Call(const std::string& method, const TJson& params = TJson::object(),
             const std::string& session = "", std::chrono::milliseconds timeout = DefaultTimeout);
  // Reads events until done() holds; false on time-out.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = DefaultTimeout);

  // Every event: its method, its params and its session id (empty for the browser's).
  std::function<void(const std::string& method, const TJson& params, const std::string& session)>
      OnEvent;

 private:
  // Reads one message within the time-out and dispatches it if it is an event; the message,
  // or null on time-out.
  TJson Next(std::chrono::steady_clock::time_point until);

  std::string FProfile;
  std::string FLogFile;
  std::unique_ptr<TChildProcess> FProcess;
  std::string FBuffer;
  int FNextId = 1;
};

// "file:///a/b%20c.html#x" to "/a/b c.html"; the query and fragment dropped.
std::string FilePath(const std::string& url);
