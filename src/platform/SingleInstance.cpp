#include "platform/SingleInstance.h"

#include <thread>

#include "platform/InstanceChannel.h"
#include "platform/LockHolder.h"
#include "platform/OwnInstanceTermination.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

// Polls the lock until it is ours or `wait` has passed.
bool lockWithin(InstanceLock& lock, std::chrono::milliseconds wait, std::chrono::milliseconds pause) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (lock.tryLock()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace

StartRole claimSingleInstance(InstanceLock& lock, const std::string& channelPath, const SingleInstanceTimings& timings) {
  if (lock.tryLock()) return StartRole::First;

  for (int attempt = 0; attempt < timings.channelTries; ++attempt) {
    const ShowAnswer answer = askToShow(channelPath, timings.answerTimeout);
    if (answer == ShowAnswer::Shown) return StartRole::HandedOver;
    if (answer == ShowAnswer::NoAnswer) break;
    // No channel yet: the holder may just be starting, or may have ended meanwhile.
    if (lock.tryLock()) return StartRole::First;
    std::this_thread::sleep_for(timings.channelPause);
  }
  trace("-->the running client does not answer; waiting for its lock\n");
  if (lockWithin(lock, timings.releaseWait, timings.channelPause)) return StartRole::First;

  const auto holder = flockHolder(lock.path());
  if (!holder) return lock.tryLock() ? StartRole::First : StartRole::Failed;
  if (terminateOwnInstance(*holder, lock.path(), timings.terminationGrace) != Termination::Ended) {
    return StartRole::Failed;
  }
  return lockWithin(lock, timings.releaseWait, timings.channelPause) ? StartRole::First : StartRole::Failed;
}

}  // namespace ostrel
