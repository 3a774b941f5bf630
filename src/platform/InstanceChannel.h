#pragma once
// The local socket through which a second start reaches the running client: it sends one
// request line, the client brings its window to the front and answers one line. The
// socket lies beside the instance lock, so it is per user like the lock.
#include <chrono>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view kShowRequest = "show\n";
inline constexpr std::string_view kShownReply = "shown\n";

// The socket path that belongs to the lock file `lockPath` ("x.lock" -> "x.sock").
std::string channelPathFor(const std::string& lockPath);

enum class ShowAnswer {
  Shown,      // the running client answered: it is on the front now
  NoAnswer,   // connected, but no answer in time: the running client does not respond
  NoChannel,  // nothing listens (no socket, a stale one, or one that is not ours)
};

// Asks the client listening at `path` to come to the front, waiting up to `answerTimeout`
// for its answer. Reads and writes no file: a socket that is not this user's, or a
// symlink in its place, counts as no channel.
ShowAnswer askToShow(const std::string& path, std::chrono::milliseconds answerTimeout);

}  // namespace ostrel
