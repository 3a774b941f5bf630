#pragma once
// Slows down password guessing without handing anyone a way to lock others out. Failed
// logins are counted per (name, source address) and per source address: too many for a
// name from one address lock that name from that address only, so its owner elsewhere
// still gets in; too many from one address, whatever the names, lock that address. It
// counts on a monotonic clock of its own, so a server running on a fixed market clock
// still lets a lock run out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ostrel {

struct LoginThrottleLimits {
  int failuresPerName = 5;      // for one name from one address, within the window
  int failuresPerAddress = 20;  // from one address, any names, within the window
  std::int64_t windowSeconds = 60;
  std::int64_t lockSeconds = 60;
};

// A lock that a failure has just set, for the server's log.
struct LoginLock {
  std::string name;  // empty when the whole address is locked
  std::string address;
  int failures = 0;
  std::int64_t seconds = 0;
};

class LoginThrottle {
 public:
  // Keys tracked at most; beyond it, entries that no longer matter are dropped first.
  static constexpr std::size_t kMaxTracked = 100000;

  using Clock = std::function<std::int64_t()>;  // seconds, never going back
  // Without a clock the throttle counts on std::chrono::steady_clock.
  explicit LoginThrottle(LoginThrottleLimits limits = {}, Clock clock = {});

  // True while the name is locked for the address or the address is locked; an attempt
  // refused here is not checked and not counted.
  bool locked(const std::string& name, const std::string& address);
  // The lock this failure set, if it set one.
  std::optional<LoginLock> recordFailure(const std::string& name, const std::string& address);
  // Clears the name's failures from that address. The address's own count stays: a
  // guesser holding one account of its own could otherwise reset it between guesses.
  void recordSuccess(const std::string& name, const std::string& address);

 private:
  struct Entry {
    std::deque<std::int64_t> failures;  // times within the window, oldest first
    std::int64_t lockedUntil = 0;
  };
  using Table = std::unordered_map<std::string, Entry>;

  bool isLocked(const Table& table, const std::string& key, std::int64_t now) const;
  // Counts a failure; true when it reached the limit and locked the key.
  bool count(Table& table, const std::string& key, int limit, std::int64_t now);
  void forgetStale(Table& table, std::int64_t now);

  const LoginThrottleLimits limits_;
  Clock clock_;
  std::mutex mutex_;
  Table names_;      // keyed by address, a NUL, the name
  Table addresses_;
};

}  // namespace ostrel
