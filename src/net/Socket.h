#pragma once
// Small POSIX socket helpers shared by the quote client and the reference server.
#include <netinet/in.h>

#include <cstddef>
#include <optional>
#include <string>

namespace ostrel {

// Owns one socket descriptor and closes it.
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(int fd) : fd_(fd) {}
  SocketHandle(SocketHandle&& other) noexcept : fd_(other.release()) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept;
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void close();

 private:
  int fd_ = -1;
};

// A dotted IPv4 address; host names are not resolved.
std::optional<in_addr> parseIpv4(const std::string& host);

// Send and receive time-outs of a socket.
bool setSocketTimeouts(int fd, int milliseconds);
void setNoDelay(int fd);

// Sends every byte in pieces of at most maxPiece bytes; false on an error (never raises
// SIGPIPE). errno tells why.
bool sendAll(int fd, const void* data, std::size_t size, std::size_t maxPiece);

}  // namespace ostrel
