/*
 * Formats the build's version, commit and release number into the --version line.
 */
#include "platform/ProgramVersion.h"

namespace ostrel {

// Both texts are macros supplied at compile time.
const char* buildVersion() { return OSTREL_BUILD_VERSION; }
const char* buildCommit() { return OSTREL_BUILD_COMMIT; }

std::string versionText(const std::string& programName) {
  return programName + " " + buildVersion() + " (release " + std::to_string(kProgramVersion) + ", commit " +
         buildCommit() + ")";
}

}  // namespace ostrel
