#include "update/Updater.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/InstanceLock.h"
#include "platform/Trace.h"

extern char** environ;

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t kManifestMode = 0644;
// The target gets the normal (owner-writable) attribute when it had no mode of its own.
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// Anything at the path, a dangling link included.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The mode the installed program gets: the old target's, so a read-only ".new" never
// makes a read-only or non-executable program.
mode_t installedMode(const std::string& target, const std::string& newPath) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  if (::stat(newPath.c_str(), &st) == 0) return (st.st_mode & 07777) | kOwnerReadWrite;
  return 0755;
}

void removeUpdateFiles(const std::string& newPath, const std::string& signaturePath) {
  ::unlink(newPath.c_str());
  ::unlink(signaturePath.c_str());
}

enum class Attempt { Done, Rejected, Retry };

Attempt tryReplace(const std::string& target, const std::string& newPath, const std::string& signaturePath,
                   const UpdaterOptions& options) {
  if (!isOwnRegularFile(newPath) || !isOwnRegularFile(signaturePath)) {
    tracef("-->ostrel-update: %s or its manifest is not a regular file of this user, not installed\n", newPath.c_str());
    return Attempt::Rejected;
  }
  auto body = readOwnFileBytes(newPath, kMaxReleaseFileSize);
  auto manifest = readOwnFileBytes(signaturePath, kMaxManifestSize);
  if (!body || !manifest) {
    tracef("-->ostrel-update: cannot read %s\n", newPath.c_str());
    return Attempt::Retry;
  }
  const std::string_view manifestText(reinterpret_cast<const char*>(manifest->data()), manifest->size());
  const std::int64_t running = runningReleaseVersion(target, options.publicKey, options.builtInVersion);
  if (checkRelease(*body, manifestText, options.publicKey, running) != ReleaseVerdict::Accepted) {
    tracef("-->ostrel-update: %s is not a signed release newer than %lld, not installed\n", newPath.c_str(),
           static_cast<long long>(running));
    return Attempt::Rejected;
  }
  // The bytes written are the bytes verified: the file is not read a second time.
  if (!replaceFile(target, body->data(), body->size(), installedMode(target, newPath))) {
    tracef("-->ostrel-update: cannot replace %s\n", target.c_str());
    return Attempt::Retry;
  }
  // The manifest stays with the program it names: the next update must be newer still.
  if (!replaceFile(target + kReleaseSignatureSuffix, manifest->data(), manifest->size(), kManifestMode)) {
    tracef("-->ostrel-update: cannot keep the manifest of %s\n", target.c_str());
  }
  return Attempt::Done;
}

}  // namespace

std::string targetFromArguments(int argc, const char* const* argv) {
  std::string target;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) target += ' ';
    target += argv[i];
  }
  return target;
}

UpdateOutcome installUpdate(const std::string& target, const UpdaterOptions& options) {
  const std::string newPath = target + kNewFileSuffix;
  const std::string signaturePath = newPath + kReleaseSignatureSuffix;
  const auto deadline = Clock::now() + options.replaceBound;

  // Even without a ".new" the old client must be gone first: a client started while it
  // still ends would hand itself over to the ending one.
  InstanceLock client(options.clientLockPath);
  while (!client.tryLock()) {
    if (Clock::now() >= deadline) {
      trace("-->ostrel-update: the client did not end in time\n");
      return UpdateOutcome::GaveUp;
    }
    std::this_thread::sleep_for(options.pollInterval);
  }
  if (!exists(newPath)) return UpdateOutcome::NoUpdate;
  for (;;) {
    switch (tryReplace(target, newPath, signaturePath, options)) {
      case Attempt::Done:
        removeUpdateFiles(newPath, signaturePath);
        tracef("-->ostrel-update: installed %s\n", target.c_str());
        return UpdateOutcome::Replaced;
      case Attempt::Rejected:
        removeUpdateFiles(newPath, signaturePath);
        return UpdateOutcome::Rejected;
      case Attempt::Retry:
        break;
    }
    if (Clock::now() >= deadline) return UpdateOutcome::GaveUp;
    std::this_thread::sleep_for(options.pollInterval);
  }
}

bool startProgram(const std::string& path) {
  std::vector<char> argument(path.begin(), path.end());
  argument.push_back('\0');
  char* argv[] = {argument.data(), nullptr};
  pid_t child = 0;
  const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) tracef("-->ostrel-update: cannot start %s\n", path.c_str());
  return error == 0;
}

}  // namespace ostrel
