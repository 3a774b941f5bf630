#include "server/web/LoginThrottle.h"

#include <chrono>

namespace ostrel {
namespace {

std::int64_t steadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void dropOld(std::deque<std::int64_t>& failures, std::int64_t now) {
  while (!failures.empty() && failures.front() <= now - LoginThrottle::kWindowSeconds) failures.pop_front();
}

}  // namespace

LoginThrottle::LoginThrottle(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

bool LoginThrottle::locked(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(name);
  return found != entries_.end() && clock_() < found->second.lockedUntil;
}

void LoginThrottle::recordFailure(const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  if (entries_.size() >= kMaxTrackedNames) forgetStale(now);
  Entry& entry = entries_[name];
  dropOld(entry.failures, now);
  entry.failures.push_back(now);
  if (entry.failures.size() >= static_cast<std::size_t>(kMaxFailures)) {
    entry.lockedUntil = now + kLockSeconds;
    entry.failures.clear();
  }
}

void LoginThrottle::recordSuccess(const std::string& name) {
  std::lock_guard lock(mutex_);
  entries_.erase(name);
}

void LoginThrottle::forgetStale(std::int64_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    dropOld(it->second.failures, now);
    if (it->second.failures.empty() && now >= it->second.lockedUntil) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // Still full of live entries: forget them all rather than grow without end. Filling the
  // table within one window would take that many password checks, each a full hash.
  if (entries_.size() >= kMaxTrackedNames) entries_.clear();
}

}  // namespace ostrel
