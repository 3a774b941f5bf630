// One client per user: the lock holder seen through /proc/locks, the second start that
// hands over through the channel, and the rule that only a non-answering run of this
// very executable that holds the lock may be ended. Real processes hold the locks: forks
// of this test program (same executable) and `sleep` (a foreign one).
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/InstanceChannel.h"
#include "platform/LockHolder.h"
#include "platform/OwnInstanceTermination.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LockHolderTest, OnlyAFlockOnTheSameDeviceAndInodeNamesItsHolder) {
  const dev_t device = makedev(0xfe, 0x01);
  const struct {
    const char* text;
    std::optional<pid_t> holder;
  } cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:01:777 0 EOF\n", 4242},
      {"1: POSIX  ADVISORY  WRITE 17 fe:01:777 0 EOF\n2: FLOCK  ADVISORY  WRITE 18 fe:01:777 0 EOF", 18},
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:01:777 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 99 fe:01:777 0 EOF\n", 4242},
      {"1: -> FLOCK  ADVISORY  WRITE 99 fe:01:777 0 EOF\n", std::nullopt},  // a waiter holds nothing
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:01:778 0 EOF\n", std::nullopt},   // another inode
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:00:777 0 EOF\n", std::nullopt},   // another device
      {"1: FLOCK  ADVISORY  WRITE -1 fe:01:777 0 EOF\n", std::nullopt},     // outside our pid namespace
      {"1: FLOCK  ADVISORY  WRITE 42x fe:01:777 0 EOF\n1: FLOCK ADVISORY\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(flockHolderIn(c.text, device, 777), c.holder) << c.text;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-instance-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    lockPath_ = (dir_ / "ostrel.lock").string();
    channelPath_ = channelPathFor(lockPath_);
    timings_.channelTries = 3;
    timings_.channelPause = 20ms;
    timings_.answerTimeout = 300ms;
    timings_.releaseWait = 300ms;
    timings_.terminationGrace = 2s;
  }
  void TearDown() override {
    for (pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // A socket bound at the channel path that listens (or, with listen false, is closed
  // again so that only its file remains, as after a crash). Returns the descriptor.
  int bindChannel(bool listening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, channelPath_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (!listening) {
      ::close(fd);
      return -1;
    }
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }

  // A process that takes the lock itself and then waits: a fork of this test program, or
  // `sleep` when `foreignProgram` (the fork execs it, keeping the locked descriptor).
  // With `channelFd` the fork keeps that listening socket open but never answers on it.
  pid_t startHolder(bool foreignProgram, int channelFd = -1, const std::string& program = "/bin/sleep") {
    const std::string path = lockPath_;
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (foreignProgram) {
        ::execl(program.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(1);
      }
      (void)channelFd;
      for (;;) ::pause();
    }
    children_.push_back(child);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (flockHolder(lockPath_) != child && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(flockHolder(lockPath_), child);
    // Until its exec the child is still a run of this program, which a start may end.
    if (foreignProgram) {
      const fs::path exe = "/proc/" + std::to_string(child) + "/exe";
      const fs::path target = fs::canonical(program);
      std::error_code error;
      while (fs::read_symlink(exe, error) != target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      EXPECT_EQ(fs::read_symlink(exe, error), target);
    }
    return child;
  }

  static bool alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      struct stat st;
      ::lstat(entry.path().c_str(), &st);
      names.insert(entry.path().filename().string() + ":" + std::to_string(st.st_ino) + ":" +
                   std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size));
    }
    return names;
  }

  fs::path dir_;
  std::string lockPath_, channelPath_;
  SingleInstanceTimings timings_;
  std::vector<pid_t> children_;
};

TEST_F(SingleInstanceTest, ASecondStartIsAnsweredAndLeavesEveryFileAsItWas) {
  InstanceLock first(lockPath_);
  ASSERT_TRUE(first.tryLock());
  const int listener = bindChannel(true);
  std::string request;
  std::thread running([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    char buffer[16];
    const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
    if (got > 0) request.assign(buffer, static_cast<std::size_t>(got));
    ::send(peer, kShownReply.data(), kShownReply.size(), MSG_NOSIGNAL);
    ::close(peer);
  });
  const auto before = listing();
  InstanceLock second(lockPath_);
  EXPECT_EQ(claimSingleInstance(second, channelPath_, timings_), StartRole::HandedOver);
  running.join();
  ::close(listener);
  EXPECT_EQ(request, kShowRequest);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(listing(), before);
}

TEST_F(SingleInstanceTest, ALockLeftByAnEndedClientAndItsStaleSocketDoNotBlock) {
  const pid_t ended = startHolder(false);
  bindChannel(false);
  ::kill(ended, SIGKILL);
  ::waitpid(ended, nullptr, 0);
  children_.clear();
  ASSERT_TRUE(fs::exists(channelPath_));
  EXPECT_EQ(askToShow(channelPath_, 100ms), ShowAnswer::NoChannel);
  InstanceLock lock(lockPath_);
  EXPECT_EQ(claimSingleInstance(lock, channelPath_, timings_), StartRole::First);
  EXPECT_TRUE(lock.held());
}

TEST_F(SingleInstanceTest, AForeignHolderIsNeverSignalledAndDoesNotBlockTheStart) {
  const pid_t sleeper = startHolder(true);
  InstanceLock lock(lockPath_);
  EXPECT_EQ(claimSingleInstance(lock, channelPath_, timings_), StartRole::First);
  EXPECT_TRUE(lock.held());
  EXPECT_TRUE(alive(sleeper));
  // The name now belongs to this start's lock: the next start or the updater finds it held.
  EXPECT_EQ(flockHolder(lockPath_), ::getpid());
  InstanceLock next(lockPath_);
  EXPECT_FALSE(next.tryLock());
}

// A lock file that cannot be used at all (here a folder took its name) ends the start at
// once, without waiting for a holder that does not exist.
TEST_F(SingleInstanceTest, AnUnusableLockFileEndsTheStartAtOnce) {
  fs::create_directories(lockPath_);
  timings_.channelTries = 20;
  timings_.channelPause = 50ms;
  timings_.releaseWait = 5s;
  InstanceLock lock(lockPath_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(claimSingleInstance(lock, channelPath_, timings_), StartRole::Unusable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(lock.unusable());
  // A lock held by another start is no unusable file.
  fs::remove(lockPath_);
  InstanceLock first(lockPath_);
  ASSERT_TRUE(first.tryLock());
  EXPECT_FALSE(lock.tryLock());
  EXPECT_FALSE(lock.unusable());
}

TEST_F(SingleInstanceTest, AProgramInstalledBesideTheClientKeepsItsLock) {
  // The updater holds the client's lock while it replaces the client: a start then fails.
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "single-instance-test-holder";
  fs::copy_file("/bin/sleep", beside, fs::copy_options::overwrite_existing);
  const pid_t updater = startHolder(true, -1, beside.string());
  InstanceLock lock(lockPath_);
  EXPECT_EQ(claimSingleInstance(lock, channelPath_, timings_), StartRole::Failed);
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(alive(updater));
  EXPECT_EQ(flockHolder(lockPath_), updater);
  fs::remove(beside);
}

TEST_F(SingleInstanceTest, ANonAnsweringRunOfThisProgramIsEndedAndReplaced) {
  const int listener = bindChannel(true);
  const pid_t hung = startHolder(false, listener);
  ::close(listener);  // the fork keeps it: connections succeed, nobody answers
  EXPECT_EQ(askToShow(channelPath_, 100ms), ShowAnswer::NoAnswer);
  InstanceLock lock(lockPath_);
  EXPECT_EQ(claimSingleInstance(lock, channelPath_, timings_), StartRole::First);
  EXPECT_TRUE(lock.held());
  int status = 0;
  ASSERT_EQ(::waitpid(hung, &status, 0), hung);
  children_.clear();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(SingleInstanceTest, OnlyTheLockHoldingRunOfThisExecutableMayBeEnded) {
  const pid_t sleeper = startHolder(true);
  // A fork of this program that does not hold the lock.
  const pid_t bystander = ::fork();
  if (bystander == 0) {
    for (;;) ::pause();
  }
  children_.push_back(bystander);
  const struct {
    const char* what;
    pid_t pid;
  } cases[] = {{"init", 1}, {"no process", 0}, {"this process", ::getpid()}, {"sleep holding the lock", sleeper},
               {"this program without the lock", bystander}};
  for (const auto& c : cases) EXPECT_EQ(terminateOwnInstance(c.pid, lockPath_, 100ms), Termination::NotOurs) << c.what;
  EXPECT_TRUE(alive(sleeper));
  EXPECT_TRUE(alive(bystander));
}

}  // namespace
}  // namespace ostrel
