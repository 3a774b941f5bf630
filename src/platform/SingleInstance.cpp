#include "platform/SingleInstance.h"

#include <filesystem>
#include <string>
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

// A program installed beside this one (the updater, which holds the client's lock while it
// replaces the client and then starts it) is part of this system: its lock is respected.
bool runsProgramBesideUs(pid_t pid) {
  std::error_code error;
  const auto ours = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  if (error) return true;
  const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).parent_path();
  return error || theirs == ours;
}

}  // namespace

StartRole claimSingleInstance(InstanceLock& lock, const std::string& channelPath, const SingleInstanceTimings& timings) {
  if (lock.tryLock()) return StartRole::First;
  if (lock.unusable()) return StartRole::Unusable;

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
  switch (terminateOwnInstance(*holder, lock.path(), timings.terminationGrace)) {
    case Termination::Ended:
      break;
    case Termination::NotOurs:
      // Another program holds our lock file: it is no client, and is left alone; a fresh
      // lock file lets this start run.
      if (runsProgramBesideUs(*holder)) return StartRole::Failed;
      trace("-->the lock is held by another program; taking a fresh lock file\n");
      return lock.takeOver() ? StartRole::First : StartRole::Failed;
    case Termination::Failed:
      return StartRole::Failed;
  }
  return lockWithin(lock, timings.releaseWait, timings.channelPause) ? StartRole::First : StartRole::Failed;
}

}  // namespace ostrel
