#pragma once
// Which process holds a flock() on a file: the kernel lists every lock in /proc/locks by
// the device and inode of its file and the process that took it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr const char* kProcLocksPath = "/proc/locks";

// The holder of a flock() on `path`; nullopt when the file is not locked, cannot be
// examined, or the holder is outside this process's view.
std::optional<pid_t> flockHolder(const std::string& path);

// The holder named by a /proc/locks text for the file with this device and inode.
// Waiters ("->" lines), POSIX and other lock kinds are not holders of a flock.
std::optional<pid_t> flockHolderIn(std::string_view procLocks, dev_t device, ino_t inode);

}  // namespace ostrel
