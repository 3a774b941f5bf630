#include "platform/OwnInstanceTermination.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/LockHolder.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr pid_t kInitPid = 1;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool runsOurExecutable(pid_t pid) {
  struct stat ours, theirs;
  const std::string theirExe = "/proc/" + std::to_string(pid) + "/exe";
  return ::stat("/proc/self/exe", &ours) == 0 && ::stat(theirExe.c_str(), &theirs) == 0 && sameFile(ours, theirs);
}

bool belongsToThisUser(pid_t pid) {
  struct stat st;
  const std::string dir = "/proc/" + std::to_string(pid);
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

// True once the process behind `pidfd` has ended, waiting up to `wait`.
bool endedWithin(int pidfd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

class PidFd {
 public:
  // Direct system calls: glibc 2.36 declares its wrappers without C linkage for C++.
  explicit PidFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~PidFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  PidFd(const PidFd&) = delete;
  PidFd& operator=(const PidFd&) = delete;
  int get() const { return fd_; }
  bool signal(int number) const { return ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0; }

 private:
  int fd_;
};

}  // namespace

Termination terminateOwnInstance(pid_t pid, const std::string& lockPath, std::chrono::milliseconds grace) {
  if (pid <= kInitPid || pid == ::getpid()) return Termination::NotOurs;
  // The pidfd names this process for good: if it ends and its id is reused while we look,
  // the proof below may see the newcomer, but the signal can only reach the old one.
  const PidFd process(pid);
  if (process.get() < 0) return Termination::NotOurs;
  if (!belongsToThisUser(pid) || !runsOurExecutable(pid) || flockHolder(lockPath) != pid) {
    tracef("-->instance lock held by process %d, which is not this program's: left alone\n", static_cast<int>(pid));
    return Termination::NotOurs;
  }
  tracef("-->ending process %d of this program, which holds the instance lock and does not answer\n", static_cast<int>(pid));
  if (!process.signal(SIGTERM)) return errno == ESRCH ? Termination::Ended : Termination::Failed;
  if (endedWithin(process.get(), grace)) return Termination::Ended;
  if (!process.signal(SIGKILL)) return errno == ESRCH ? Termination::Ended : Termination::Failed;
  return endedWithin(process.get(), grace) ? Termination::Ended : Termination::Failed;
}

}  // namespace ostrel
