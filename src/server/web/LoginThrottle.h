#pragma once
// Slows down password guessing: after kMaxFailures failed logins for one name within
// kWindowSeconds, that name is refused for kLockSeconds whatever the password. It counts
// on a monotonic clock of its own, so a server running on a fixed market clock still
// lets the lock run out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ostrel {

class LoginThrottle {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr std::int64_t kWindowSeconds = 60;
  static constexpr std::int64_t kLockSeconds = 60;
  // Names tracked at most; beyond it, entries that no longer matter are dropped first.
  static constexpr std::size_t kMaxTrackedNames = 100000;

  using Clock = std::function<std::int64_t()>;  // seconds, never going back
  // Without a clock the throttle counts on std::chrono::steady_clock.
  explicit LoginThrottle(Clock clock = {});

  // True while the name is locked; an attempt refused here is not checked and not counted.
  bool locked(const std::string& name);
  // The fifth failure within the window locks the name.
  void recordFailure(const std::string& name);
  void recordSuccess(const std::string& name);

 private:
  struct Entry {
    std::deque<std::int64_t> failures;  // times within the window, oldest first
    std::int64_t lockedUntil = 0;
  };
  void forgetStale(std::int64_t now);

  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ostrel
