#pragma once
#include <string>

namespace ostrel {

// The directory of the running executable with a trailing "/", or "" when it cannot be
// found (paths are then relative to the current directory).
std::string programDirectory();

// The directory part of a path, cut after its last "/" (kept); "" when it has none.
std::string directoryOfPath(const std::string& path);

}  // namespace ostrel
