#pragma once
// A per-user lock held by one process at a time: flock() on a lock file under
// $XDG_RUNTIME_DIR (else /tmp, with the user id in the name). The client holds "ostrel"
// while it runs; the updater polls the same lock to learn that the client has ended, and
// serialises itself with "ostrel-update". The lock goes with the process, however it ends.
#include <string>

namespace ostrel {

inline constexpr const char* kClientLockName = "ostrel";
inline constexpr const char* kUpdaterLockName = "ostrel-update";

class InstanceLock {
 public:
  explicit InstanceLock(std::string path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // The lock file of `name` for the current user.
  static std::string pathFor(const std::string& name);

  // Takes the lock if no other holder has it; true while this object holds it.
  bool tryLock();
  // Waits without limit until the lock is ours; false only when the lock file cannot be
  // opened or the wait fails.
  bool lock();
  void release();
  // Puts a new lock file, locked by this object, in place of the current one, whose holder
  // keeps a lock on a file that no longer has the name. For a lock held by a program that
  // is not a client: the next start and the updater then find this object's lock.
  bool takeOver();
  bool held() const { return fd_ >= 0; }
  // Whether the last attempt failed because the lock file itself cannot be used (it cannot
  // be opened or created, or is no regular file of this user), not because it is held.
  bool unusable() const { return unusable_; }
  const std::string& path() const { return path_; }

 private:
  bool acquire(bool wait);

  std::string path_;
  int fd_ = -1;
  bool unusable_ = false;
};

}  // namespace ostrel
