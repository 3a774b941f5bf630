#pragma once
// Passwords handed to the programs in a file of their own (never on the command line,
// where every user of the machine can read them).
#include <optional>
#include <string>

namespace ostrel {

// The first line of the file without its line end (LF or CR LF); nothing when the file
// cannot be read.
std::optional<std::string> readSecretFile(const std::string& path);

}  // namespace ostrel
