#pragma once
// ostrel-update: puts a downloaded, signed release of the client in place of the client's
// executable once the old client has ended, then starts the client again. The release must
// be newer than the program it replaces, and both its files regular files of this user:
// a link, a FIFO or another user's file in their place is refused.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProgramVersion.h"
#include "platform/ReleaseManifest.h"

namespace ostrel {

inline constexpr const char* kNewFileSuffix = ".new";
inline constexpr std::chrono::milliseconds kUpdatePollInterval{300};
// The old client normally ends within a second; a target that still cannot be replaced
// after this long (a folder the user may not write, a client that does not end) never
// will be, and the existing program is started instead.
inline constexpr std::chrono::milliseconds kUpdateReplaceBound{60000};

struct UpdaterOptions {
  std::string clientLockPath;                     // the client's single-instance lock file
  std::optional<ReleasePublicKey> publicKey;      // nullopt: nothing verifies
  // The version of this suite; the target runs as this or as its installed manifest says.
  std::int64_t builtInVersion = kProgramVersion;
  std::chrono::milliseconds pollInterval = kUpdatePollInterval;
  std::chrono::milliseconds replaceBound = kUpdateReplaceBound;
};

enum class UpdateOutcome {
  NoUpdate,  // no ".new" beside the target
  Replaced,  // the target now holds the verified release, its manifest beside it as
             // target + ".sig"; ".new" and ".new.sig" are gone
  Rejected,  // a missing or bad manifest, an older version, other bytes, or files that are
             // not regular files of this user: ".new" and ".new.sig" deleted, target untouched
  GaveUp,    // the bound passed first; every file left as it was
};

// The target path: the arguments after the program name joined with single blanks, so
// that an unquoted path with a blank in it arrives whole. Empty without arguments.
std::string targetFromArguments(int argc, const char* const* argv);

// Waits for the client's lock, then checks target + ".new" against its signed manifest
// target + ".new.sig" and replaces the target with it. Holds the client's lock while replacing, so that no
// client starts from a half-installed state.
UpdateOutcome installUpdate(const std::string& target, const UpdaterOptions& options);

// Starts `path` with the whole path as its only argument, inheriting the environment and
// the current directory; does not wait for it. False when it cannot be started.
bool startProgram(const std::string& path);

}  // namespace ostrel
