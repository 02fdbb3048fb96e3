#include "config/NVKSingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

[[noreturn]] void ThrowFolderError(const std::string& folder, int err) {
  throw Exception(FormatS(SDirCreateError, UTF8ToCP932(folder), SysErrorMessage(err)));
}

// Opens the folder without following a symbolic link and accepts it only when it belongs
// to this user and no one else may write into it: otherwise another user could create or
// replace the lock file and so keep the program from starting.
int OpenPrivateFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowFolderError(folder, errno);
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (st.st_uid != geteuid()) {
    err = EEXIST;
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    err = EPERM;
  }
  if (err != 0) {
    close(fd);
    ThrowFolderError(folder, err);
  }
  return fd;
}

// Opens (creating it with mode 0600) the lock file `name` of the runtime folder; path is set
// to its path (CP932) for the messages.
int OpenLockFile(const std::string& name, std::string& path) {
  const std::string folder = TNVKSingleInstance::RuntimeFolder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowFolderError(folder, errno);
  const int dirFd = OpenPrivateFolder(folder);
  const int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int openErr = errno;
  close(dirFd);
  path = UTF8ToCP932(folder + "/" + name);
  if (fd < 0) throw Exception(FormatS(SFCreateError, path, SysErrorMessage(openErr)));
  return fd;
}

}  // namespace

std::string TNVKSingleInstance::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  return "/tmp/naveko-" + std::to_string(geteuid());
}

TNVKSingleInstance::TNVKSingleInstance(const std::string& name) {
  std::string path;
  const int fd = OpenLockFile(name, path);
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    FFd = fd;
    return;
  }
  const int lockErr = errno;
  close(fd);
  if (lockErr != EWOULDBLOCK)
    throw Exception(FormatS(SFCreateError, path, SysErrorMessage(lockErr)));
}

TNVKSingleInstance::~TNVKSingleInstance() {
  if (FFd >= 0) close(FFd);
}

TNVKWriterLock::TNVKWriterLock(const std::string& name) {
  std::string path;
  const int fd = OpenLockFile(name, path);
  // A stop signal may interrupt the wait; the writer still finishes its short write.
  int result;
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    const int err = errno;
    close(fd);
    throw Exception(FormatS(SFCreateError, path, SysErrorMessage(err)));
  }
  FFd = fd;
}

TNVKWriterLock::~TNVKWriterLock() { close(FFd); }
