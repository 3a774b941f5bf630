// ostrel-update PATH: installs PATH.new over PATH when its signature verifies, then starts
// PATH again. Always exits 0 and prints nothing (traces only with OSTREL_TRACE=1), except
// for `ostrel-update --version`.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/InstanceLock.h"
#include "platform/ProgramDirectory.h"
#include "platform/ProgramVersion.h"
#include "platform/Trace.h"
#include "update/Updater.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", ostrel::versionText("ostrel-update").c_str());
    return 0;
  }
  const std::string target = ostrel::targetFromArguments(argc, argv);
  if (target.empty()) return 0;

  // One updater at a time per user; a second waits for the first to end.
  ostrel::InstanceLock updaterLock(ostrel::InstanceLock::pathFor(ostrel::kUpdaterLockName));
  if (!updaterLock.lock()) {
    ostrel::trace("-->ostrel-update: cannot take the updater lock\n");
    return 0;
  }

  ostrel::UpdaterOptions options;
  options.clientLockPath = ostrel::InstanceLock::pathFor(ostrel::kClientLockName);
  options.publicKey = ostrel::releasePublicKeyFor(ostrel::programDirectory());
  ostrel::installUpdate(target, options);

  struct stat st;
  if (::stat(target.c_str(), &st) == 0) ostrel::startProgram(target);
  return 0;
}
