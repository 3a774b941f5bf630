#pragma once
// Whole-file reads and crash-safe replacement of a file, for the release files that the
// client writes and the updater installs.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// The bytes of a file, or nullopt when it cannot be read, is not a regular file (a FIFO
// is refused, not waited on) or is larger than `limit`.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::size_t limit);

// Whether path names a regular file of this user itself, not a link to one. Files that
// something else may have put in the program's folder are read only when they are.
bool isOwnRegularFile(const std::string& path);
// As readFileBytes, for an own regular file only (a symbolic link is not followed).
std::optional<std::vector<std::uint8_t>> readOwnFileBytes(const std::string& path, std::size_t limit);

// Writes `size` bytes to a temporary file in the directory of `path`, gives it `mode`,
// syncs it and renames it over `path`, so that `path` holds either its old content or the
// whole new one. Nothing of the temporary file is left on failure.
bool replaceFile(const std::string& path, const void* data, std::size_t size, mode_t mode);

}  // namespace ostrel
