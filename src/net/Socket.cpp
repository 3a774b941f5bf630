/*
 * Wraps a POSIX socket descriptor in a move-only owner and adds helpers for IPv4 parsing,
 * time-outs, disabling Nagle and complete sends.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ostrel {

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
  if (this != &other) {
    // Closes this handle's own descriptor before taking the other's so none leaks; the self-check
    // keeps a self-move from closing the descriptor it would keep.
    close();
    fd_ = other.release();
  }
  return *this;
}

int SocketHandle::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void SocketHandle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<in_addr> parseIpv4(const std::string& host) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
  return address;
}

bool setSocketTimeouts(int fd, int milliseconds) {
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  // Example: 2500 ms gives 2 s and 500000 µs.
  tv.tv_usec = (milliseconds % 1000) * 1000;
  // The receive time-out is set only when the send time-out succeeded; either failure returns
  // false.
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void setNoDelay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendAll(int fd, const void* data, std::size_t size, std::size_t maxPiece) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, std::min(size, maxPiece), MSG_NOSIGNAL);
    // A send interrupted by a signal is retried; a zero return counts as failure so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace ostrel
