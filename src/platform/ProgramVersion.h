#pragma once
// The version every program of the suite carries: the version of the build (the one its
// packages and manual pages name), the release number the login compares with the latest
// version the service names, and the commit the build was made from.
#include <cstdint>
#include <string>

namespace ostrel {

inline constexpr std::int64_t kProgramVersion = 20120522;

// The version of the build, as its packages carry it ("0.1").
const char* buildVersion();
// The commit of the source tree at configure time; "unknown" outside a git checkout.
const char* buildCommit();

// "NAME VERSION (release NUMBER, commit HASH)", what every program prints for --version.
std::string versionText(const std::string& programName);

}  // namespace ostrel
