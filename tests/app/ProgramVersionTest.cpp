// Every program of the suite answers --version with the build's version, the release number
// the login compares with and the commit it was built from.
#include <gtest/gtest.h>

#include <utility>
#include <string>

#include "platform/ProgramVersion.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

TEST(ProgramVersionTest, EveryProgramNamesItsVersionAndCommit) {
  const std::string commit = buildCommit();
  EXPECT_TRUE(commit == "unknown" ||
              (commit.size() == 12 && commit.find_first_not_of("0123456789abcdef") == std::string::npos))
      << commit;
  EXPECT_EQ(versionText("ostrel"), "ostrel " + std::string(OSTREL_PROJECT_VERSION) + " (release " +
                                       std::to_string(kProgramVersion) + ", commit " + commit + ")");

  const std::pair<std::string, std::string> programs[] = {{"ostrel", OSTREL_CLIENT_PATH},
                                                          {"ostrel-cli", OSTREL_CLI_PATH},
                                                          {"ostrel-server", OSTREL_SERVER_PATH},
                                                          {"ostrel-update", OSTREL_UPDATE_PATH}};
  for (const auto& [name, path] : programs) {
    const auto run = testing::runCommand(path + " --version 2>&1");
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.output;
    EXPECT_EQ(run.output, versionText(name) + "\n") << name;
  }
}

}  // namespace
}  // namespace ostrel
