#include "config/NVKSingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/NVKSysUtils.h"

namespace fs = std::filesystem;

namespace {

// Points XDG_RUNTIME_DIR at a fresh private folder for the test and restores it after.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOld = old;
    char pattern[] = "/tmp/nvk-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FDir = pattern;
    setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
  }
  void TearDown() override {
    if (FOld) {
      setenv("XDG_RUNTIME_DIR", FOld->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    fs::permissions(FDir, fs::perms::owner_all);
    fs::remove_all(FDir);
  }

  // A child process that takes the lock, reports whether it got it through a pipe and then
  // waits to be killed.
  pid_t StartHolder(bool& gotLock) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      TNVKSingleInstance guard("KVRDownloader");
      char got = guard.AnotherRunning() ? 'n' : 'y';
      if (write(fds[1], &got, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(fds[1]);
    char got = 0;
    EXPECT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    gotLock = got == 'y';
    return pid;
  }

  std::string FDir;
  std::optional<std::string> FOld;
};

TEST_F(SingleInstance, SecondProcessIsRefusedUntilTheFirstIsKilled) {
  bool childGotLock = false;
  pid_t child = StartHolder(childGotLock);
  ASSERT_TRUE(childGotLock);
  {
    TNVKSingleInstance second("KVRDownloader");
    EXPECT_TRUE(second.AnotherRunning());
  }
  // Another name is another lock.
  EXPECT_FALSE(TNVKSingleInstance("OtherName").AnotherRunning());

  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  TNVKSingleInstance after("KVRDownloader");
  EXPECT_FALSE(after.AnotherRunning());
  struct stat st;
  ASSERT_EQ(stat((FDir + "/KVRDownloader").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SingleInstance, LockHeldByThisProcessBlocksAChildUntilReleased) {
  auto guard = std::make_unique<TNVKSingleInstance>("KVRDownloader");
  ASSERT_FALSE(guard->AnotherRunning());
  bool childGotLock = true;
  pid_t child = StartHolder(childGotLock);
  EXPECT_FALSE(childGotLock);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  guard.reset();
  child = StartHolder(childGotLock);
  EXPECT_TRUE(childGotLock);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(SingleInstance, FolderOthersCanWriteIntoOrALinkIsRefused) {
  fs::permissions(FDir, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  EXPECT_THROW(TNVKSingleInstance("KVRDownloader"), Exception);
  EXPECT_FALSE(fs::exists(FDir + "/KVRDownloader"));

  fs::permissions(FDir, fs::perms::owner_all);
  fs::create_directory(FDir + "/real");
  fs::create_directory_symlink(FDir + "/real", FDir + "/link");
  setenv("XDG_RUNTIME_DIR", (FDir + "/link").c_str(), 1);
  EXPECT_THROW(TNVKSingleInstance("KVRDownloader"), Exception);
  EXPECT_FALSE(fs::exists(FDir + "/real/KVRDownloader"));
}

TEST_F(SingleInstance, RuntimeFolderFallsBackToTmpAndIsCreatedPrivate) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = TNVKSingleInstance::RuntimeFolder();
  EXPECT_EQ(folder, "/tmp/naveko-" + std::to_string(geteuid()));
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(TNVKSingleInstance::RuntimeFolder(), folder);

  // A missing folder is created private to the user.
  setenv("XDG_RUNTIME_DIR", (FDir + "/new").c_str(), 1);
  EXPECT_FALSE(TNVKSingleInstance("KVRDownloader").AnotherRunning());
  struct stat st;
  ASSERT_EQ(stat((FDir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
