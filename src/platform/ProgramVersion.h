#pragma once
// The version every program of the suite carries: the number the login compares with the
// latest version the service names, and the commit the build was made from.
#include <cstdint>
#include <string>

namespace ostrel {

inline constexpr std::int64_t kProgramVersion = 20120522;

// The commit of the source tree at configure time; "unknown" outside a git checkout.
const char* buildCommit();

// "NAME VERSION (commit HASH)", what every program prints for --version.
std::string versionText(const std::string& programName);

}  // namespace ostrel
