#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-lock-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "ostrel.lock").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string path_;
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
  InstanceLock first(path_), second(path_);
  EXPECT_TRUE(first.tryLock());
  EXPECT_FALSE(second.tryLock());
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_TRUE(second.tryLock());
  EXPECT_FALSE(first.tryLock());
}

TEST_F(InstanceLockTest, LockWaitsForTheHolderToRelease) {
  InstanceLock holder(path_), waiter(path_);
  ASSERT_TRUE(holder.tryLock());
  std::atomic<bool> got{false};
  std::thread t([&] { got = waiter.lock(); });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(got);
  holder.release();
  t.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(waiter.held());
}

// The client starts the updater while it holds its lock and then ends. Were the lock
// inherited, the updater's copy would keep it held after the client is gone (flock
// belongs to the open file, and a client that ends without unlocking leaves it to that
// copy), and the updater would wait on itself.
TEST_F(InstanceLockTest, StartedProgramDoesNotInheritTheLock) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    InstanceLock lock(path_);
    pid_t child = 0;
    char sleepProgram[] = "/bin/sleep", seconds[] = "5";
    char* argv[] = {sleepProgram, seconds, nullptr};
    if (!lock.tryLock() || posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) _exit(1);
    (void)!write(pipeFds[1], &child, sizeof child);
    _exit(0);  // ends without unlocking, as a process that is killed
  }
  close(pipeFds[1]);
  pid_t child = 0;
  const bool gotChild = read(pipeFds[0], &child, sizeof child) == sizeof child;
  close(pipeFds[0]);
  int status = 0;
  waitpid(client, &status, 0);
  ASSERT_TRUE(gotChild && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  InstanceLock next(path_);
  EXPECT_TRUE(next.tryLock());
  kill(child, SIGKILL);
}

TEST_F(InstanceLockTest, SymlinkInPlaceOfTheLockFileIsNotFollowed) {
  const auto target = dir_ / "elsewhere";
  fs::create_symlink(target, path_);
  InstanceLock lock(path_);
  EXPECT_FALSE(lock.tryLock());
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(InstanceLockTest, PathIsPerUserInTheRuntimeDirectoryElseTmp) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  const std::string tmpPath = "/tmp/ostrel-" + std::to_string(getuid()) + ".lock";
  struct Case {
    const char* runtime;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {dir_.c_str(), path_},
      {nullptr, tmpPath},
      {"", tmpPath},
      {"relative/dir", tmpPath},
      {"/nonexistent-ostrel-dir", tmpPath},
  };
  for (const auto& c : cases) {
    if (c.runtime)
      setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::pathFor("ostrel"), c.expected) << (c.runtime ? c.runtime : "(unset)");
  }
  if (saved)
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace ostrel
