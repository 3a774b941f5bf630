#pragma once
// Ending a client that holds the instance lock but no longer answers. Only a process
// proven to be another run of this very executable, of this user, holding the lock, is
// ever signalled; any other process is left alone, however it is named.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace ostrel {

enum class Termination {
  Ended,    // the process was ours and has ended
  NotOurs,  // not proven to be ours: nothing was signalled
  Failed,   // ours, but it did not end (or could not be signalled)
};

// Proves that `pid` is not this process nor pid 1 or below, runs the same executable
// file as this process (/proc/PID/exe), belongs to this user and holds the flock() on
// `lockPath`; then asks it to end (SIGTERM) and, when it has not ended after `grace`,
// kills it. The process is reached through a pidfd taken before the proof, so a
// recycled process id can never be hit.
Termination terminateOwnInstance(pid_t pid, const std::string& lockPath, std::chrono::milliseconds grace);

}  // namespace ostrel
