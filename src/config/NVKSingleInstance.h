// The program-wide lock that keeps a second copy of the desktop program or of naveko-cli
// from running: an flock on a file in the user's runtime folder, held for the life of the
// process and freed by the kernel when the process ends, however it ends. Beside it, the
// locks that writers of a shared file wait for.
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

// A lock beside the program-wide one that the writers of one shared file take in turn (the
// library's index page, which a job's end, the index command and another copy may each
// write): an flock on the file `name` of the runtime folder, waited for and held for the
// object's life. Each holder opens the file itself, so the lock keeps out other processes
// and the other threads of this process alike.
class TNVKWriterLock {
 public:
  // Creates the file as TNVKSingleInstance does and waits for the lock; throws Exception
  // when the folder or the file cannot be used.
  explicit TNVKWriterLock(const std::string& name);
  ~TNVKWriterLock();
  TNVKWriterLock(const TNVKWriterLock&) = delete;
  TNVKWriterLock& operator=(const TNVKWriterLock&) = delete;

 private:
  int FFd = -1;
};
