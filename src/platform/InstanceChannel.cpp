/*
 * Maps a lock file path to its socket path and runs the asking side of the show exchange: it
 * checks the socket file, connects, checks the peer's user, sends kShowRequest and reads
 * kShownReply. Sending and receiving share one deadline taken after connecting, so answerTimeout
 * bounds the whole exchange, not each step. Sends and receives do not block; waitFor polls before
 * each of them.
 */
#include "platform/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kChannelSuffix = ".sock";

// Closes the socket on every return path of askToShow.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool isOurSocket(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link at the path, so a link fails S_ISSOCK even when it
  // points to a socket.
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

bool peerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  // SO_PEERCRED gives the user of the listening process; a listener run by another user counts as
  // no channel.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

// Waits for `fd` to become ready for `events` until `deadline`; false on time-out or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  // The remaining time is recomputed each round, so a poll interrupted by EINTR resumes with what
  // is left; a deadline already past gives false without polling. An error or hang-up on the
  // socket counts as ready, and the following send or recv reports it.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

std::string channelPathFor(const std::string& lockPath) {
  std::string path = lockPath;
  // "/run/x/ostrel.lock" gives "/run/x/ostrel.sock"; a path without ".lock" at its end gets
  // ".sock" appended, so "x" gives "x.sock".
  if (path.size() >= kLockSuffix.size() && path.compare(path.size() - kLockSuffix.size(), kLockSuffix.size(), kLockSuffix) == 0) {
    path.resize(path.size() - kLockSuffix.size());
  }
  return path + std::string(kChannelSuffix);
}

ShowAnswer askToShow(const std::string& path, std::chrono::milliseconds answerTimeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path as long as sun_path is refused.
  if (path.size() >= sizeof address.sun_path || !isOurSocket(path)) return ShowAnswer::NoChannel;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return ShowAnswer::NoChannel;
  // A socket file left by a client that ended refuses the connection.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return ShowAnswer::NoChannel;
  if (!peerIsThisUser(fd.get())) return ShowAnswer::NoChannel;

  const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
  std::string_view request = kShowRequest;
  while (!request.empty()) {
    if (!waitFor(fd.get(), POLLOUT, deadline)) return ShowAnswer::NoAnswer;
    // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE that
    // would end this process.
    const ssize_t sent = ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EINTR && errno != EAGAIN) return ShowAnswer::NoAnswer;
    if (sent > 0) request.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string reply;
  // Reads until at least as many bytes as the reply has arrived; bytes past it are ignored, and
  // any mismatch counts as no answer.
  while (reply.size() < kShownReply.size()) {
    if (!waitFor(fd.get(), POLLIN, deadline)) return ShowAnswer::NoAnswer;
    char buffer[16];
    const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return ShowAnswer::NoAnswer;  // closed without an answer
    if (got < 0 && errno != EINTR && errno != EAGAIN) return ShowAnswer::NoAnswer;
    if (got > 0) reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply.compare(0, kShownReply.size(), kShownReply) == 0 ? ShowAnswer::Shown : ShowAnswer::NoAnswer;
}

}  // namespace ostrel
