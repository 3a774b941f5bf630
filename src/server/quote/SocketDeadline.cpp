/*
 * Reads and writes a socket under one deadline that bounds the whole transfer rather than each
 * call. waitFor polls the descriptor in slices until it is ready or the deadline passes. The
 * "Some" functions wait, then make one non-blocking recv or send, and go back to waiting when the
 * socket was not really ready. The "All" functions repeat those calls, advancing a pointer, until
 * every byte has moved. The same deadline is handed down through every layer, so time spent
 * waiting at any level counts against it.
 */
#include "server/quote/SocketDeadline.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace ostrel {
namespace {

bool waitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    // Recomputed on each pass, so a retry after EINTR waits only for what is left. The cast
    // truncates: 0.9 ms left counts as 0 and ends the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    // Rounded up so that a wait never ends a little before the deadline and spins.
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // An error or a hang-up is "ready" too: the next call reports it.
    if (n > 0) return true;
  }
}

}  // namespace

bool waitReadable(int fd, Deadline deadline) { return waitFor(fd, POLLIN, deadline); }
bool waitWritable(int fd, Deadline deadline) { return waitFor(fd, POLLOUT, deadline); }

ssize_t receiveSomeBefore(int fd, void* data, std::size_t size, Deadline deadline) {
  for (;;) {
    if (!waitReadable(fd, deadline)) return -1;
    // Readiness can be gone by the time recv runs, so it must not block past the deadline. EAGAIN
    // sends it back to wait.
    const ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  }
}

ssize_t sendSomeBefore(int fd, const void* data, std::size_t size, Deadline deadline) {
  for (;;) {
    if (!waitWritable(fd, deadline)) return -1;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, returned as -1, instead of
    // a SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  }
}

bool receiveAllBefore(int fd, void* data, std::size_t size, Deadline deadline) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = receiveSomeBefore(fd, p, size, deadline);
    // An end of stream before size bytes arrive gives false, and the caller cannot tell how many
    // did arrive.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sendAllBefore(int fd, const void* data, std::size_t size, std::size_t maxPiece, Deadline deadline) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = sendSomeBefore(fd, p, std::min(size, maxPiece), deadline);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace ostrel
