// The program-wide lock that keeps a second copy of the desktop program or of naveko-cli
// from running: an flock on a file in the user's runtime folder, held for the life of the
// process and freed by the kernel when the process ends, however it ends.
#pragma once

#include <string>

class TNVKSingleInstance {
 public:
  // Opens (creating it with mode 0600) the lock file `name` in RuntimeFolder() and tries to
  // lock it without waiting. Throws Exception when the folder or the file cannot be used.
  explicit TNVKSingleInstance(const std::string& name);
  ~TNVKSingleInstance();
  TNVKSingleInstance(const TNVKSingleInstance&) = delete;
  TNVKSingleInstance& operator=(const TNVKSingleInstance&) = delete;

  // True when another process holds the lock; this object then holds nothing.
  bool AnotherRunning() const { return FFd < 0; }

  // $XDG_RUNTIME_DIR when it is set to an absolute path, else "/tmp/naveko-<uid>", which is
  // created with mode 0700 when missing. No trailing "/".
  static std::string RuntimeFolder();

 private:
  int FFd = -1;
};
