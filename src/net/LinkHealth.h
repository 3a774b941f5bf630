#pragma once
// How the quote server has answered lately, for the status bar: every exchange of the
// session's connections records its outcome here, so a user sees when the data on the
// screen is stale.
#include <atomic>

namespace ostrel {

enum class LinkState {
  Connecting,    // nothing exchanged yet
  Connected,     // the last exchange succeeded
  Reconnecting,  // the last exchanges failed; the next requests try again
  Offline,       // kOfflineAfter failures in a row, or the service was shut down
};

class LinkHealth {
 public:
  static constexpr int kOfflineAfter = 3;

  void record(bool ok) {
    if (ok) failures_.store(0, std::memory_order_relaxed);
    else failures_.fetch_add(1, std::memory_order_relaxed);
    seen_.store(true, std::memory_order_release);
  }
  void markStopped() { stopped_.store(true, std::memory_order_release); }

  LinkState state() const {
    if (stopped_.load(std::memory_order_acquire)) return LinkState::Offline;
    if (!seen_.load(std::memory_order_acquire)) return LinkState::Connecting;
    const int failures = failures_.load(std::memory_order_relaxed);
    if (failures == 0) return LinkState::Connected;
    return failures >= kOfflineAfter ? LinkState::Offline : LinkState::Reconnecting;
  }

 private:
  std::atomic<int> failures_{0};
  std::atomic<bool> seen_{false};
  std::atomic<bool> stopped_{false};
};

}  // namespace ostrel
