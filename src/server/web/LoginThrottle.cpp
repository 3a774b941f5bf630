/*
 * Keeps two tables, one keyed by address and one by address, NUL and name. Each entry holds its
 * failure times within the window and the time its lock runs out. Each public method takes the one
 * mutex and reads the clock once, so both checks in a call see the same time. recordFailure counts
 * the address first and returns as soon as that locks it, so such a failure is not counted for the
 * name.
 */
#include "server/web/LoginThrottle.h"

#include <chrono>

namespace ostrel {
namespace {

std::int64_t steadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A NUL cannot occur in an address, so no two pairs share a key.
std::string pairKey(const std::string& name, const std::string& address) {
  std::string key = address;
  key += '\0';
  key += name;
  return key;
}

}  // namespace

LoginThrottle::LoginThrottle(LoginThrottleLimits limits, Clock clock)
    : limits_(limits), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

bool LoginThrottle::locked(const std::string& name, const std::string& address) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  // Either lock refuses the attempt: the whole address, or this name from this address.
  return isLocked(addresses_, address, now) || isLocked(names_, pairKey(name, address), now);
}

std::optional<LoginLock> LoginThrottle::recordFailure(const std::string& name, const std::string& address) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  if (count(addresses_, address, limits_.failuresPerAddress, now)) {
    return LoginLock{{}, address, limits_.failuresPerAddress, limits_.lockSeconds};
  }
  if (count(names_, pairKey(name, address), limits_.failuresPerName, now)) {
    return LoginLock{name, address, limits_.failuresPerName, limits_.lockSeconds};
  }
  return std::nullopt;
}

void LoginThrottle::recordSuccess(const std::string& name, const std::string& address) {
  std::lock_guard lock(mutex_);
  // Erasing the entry clears both the pair's failures and any lock on it.
  names_.erase(pairKey(name, address));
}

bool LoginThrottle::isLocked(const Table& table, const std::string& key, std::int64_t now) const {
  const auto found = table.find(key);
  return found != table.end() && now < found->second.lockedUntil;
}

bool LoginThrottle::count(Table& table, const std::string& key, int limit, std::int64_t now) {
  // Stale entries are swept only once the table is full.
  if (table.size() >= kMaxTracked) forgetStale(table, now);
  Entry& entry = table[key];
  while (!entry.failures.empty() && entry.failures.front() <= now - limits_.windowSeconds) entry.failures.pop_front();
  entry.failures.push_back(now);
  // With the default limit of 5, the fifth failure within the window locks the key. The count then
  // starts again from zero once the lock ends.
  if (entry.failures.size() < static_cast<std::size_t>(limit)) return false;
  entry.lockedUntil = now + limits_.lockSeconds;
  entry.failures.clear();
  return true;
}

void LoginThrottle::forgetStale(Table& table, std::int64_t now) {
  for (auto it = table.begin(); it != table.end();) {
    const auto& failures = it->second.failures;
    // An entry stays while it has a failure inside the window or a lock still running.
    const bool recent = !failures.empty() && failures.back() > now - limits_.windowSeconds;
    if (!recent && now >= it->second.lockedUntil) {
      it = table.erase(it);
    } else {
      ++it;
    }
  }
  // Still full of live entries: forget them all rather than grow without end. Filling the
  // table within one window would take that many password checks, each a full hash.
  if (table.size() >= kMaxTracked) table.clear();
}

}  // namespace ostrel
