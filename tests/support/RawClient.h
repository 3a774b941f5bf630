#pragma once
// A plain TCP client of a loopback server, for tests that send what no well-behaved client
// would: from a source address of their choosing within 127.0.0.0/8, at their own pace.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::testing {

// A socket connected to 127.0.0.1:port from the given source address, with a 5 s receive
// time-out; -1 when it cannot connect.
inline int connectFrom(std::uint16_t port, const char* source = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool sendText(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything until the server closes (or the receive time-out passes).
inline std::string readAll(int fd) {
  std::string all;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

struct ReadToEnd {
  std::string bytes;
  bool closed = false;  // the server closed (or reset) the connection; false after a time-out
};

inline ReadToEnd readToEnd(int fd) {
  ReadToEnd result;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      result.bytes.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    result.closed = n == 0 || errno == ECONNRESET;
    return result;
  }
}

// One request on a connection of its own; the whole answer, up to the server's close.
inline std::string exchangeFrom(std::uint16_t port, const char* source, std::string_view request) {
  const int fd = connectFrom(port, source);
  if (fd < 0) return {};
  std::string reply;
  if (sendText(fd, request)) reply = readAll(fd);
  ::close(fd);
  return reply;
}

}  // namespace ostrel::testing
