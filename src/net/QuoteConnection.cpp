/*
 * Runs each request over a fresh TCP connection. It connects with a stop-aware wait, sends the
 * encoded request header, and reads the fixed-size reply header and then the body. It then closes
 * the socket and unpacks the body into the caller's buffer. mutex_ lets one exchange run at a
 * time. socketMutex_ guards the open descriptor so that stop() on another thread can shut it down.
 * Each exchange's outcome goes to the LinkHealth when one is set.
 */
#include "net/QuoteConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/Inflate.h"
#include "net/RequestCodes.h"
#include "net/Socket.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// Whether the exchange running on this thread got a reply header: the server is there even
// when it had nothing new to send (a request runs wholly on its caller's thread).
thread_local bool answeredOnThisThread = false;

// A connect is waited for in slices so that a stop request is noticed while the peer is
// unreachable.
constexpr int kConnectSliceMs = 100;

// A socket call's failure for the trace: a receive or send time-out reads as one.
const char* socketErrorText(int error) {
  return error == EAGAIN ? "timed out" : std::strerror(error);
}

// Marks the connection busy for one exchange and clears the mark on every way out of runLocked.
struct BusyScope {
  explicit BusyScope(std::atomic<bool>& flag) : flag(flag) { flag.store(true, std::memory_order_release); }
  ~BusyScope() { flag.store(false, std::memory_order_release); }
  std::atomic<bool>& flag;
};

}  // namespace

QuoteConnection::QuoteConnection(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

bool QuoteConnection::run(const RequestHeader& request, ByteBuffer* target, ReplyHeader* reply) {
  std::lock_guard lock(mutex_);
  return runLocked(request, target, reply);
}

// Nothing when another exchange holds the mutex; the request is then not sent at all.
std::optional<bool> QuoteConnection::runIfIdle(const RequestHeader& request, ByteBuffer* target,
                                               ReplyHeader* reply) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return runLocked(request, target, reply);
}

bool QuoteConnection::runLocked(const RequestHeader& request, ByteBuffer* target, ReplyHeader* reply) {
  BusyScope busy(busy_);
  ReplyHeader header;
  // Reset before each exchange because the thread-local flag keeps its value from the previous
  // exchange on this thread.
  answeredOnThisThread = false;
  // Without a target the body lands in defaultBuffer_, which is kept between exchanges.
  const bool ok = exchange(request, target ? *target : defaultBuffer_, header);
  if (reply) *reply = header;
  // A reply header means the server is there, even when it had nothing new to send.
  if (health_) health_->record(ok || answeredOnThisThread);
  return ok;
}

void QuoteConnection::stop() {
  // The flag is set before the lock is taken. An exchange that publishes its socket after this
  // sees the flag, and a socket published before is shut down.
  stop_.store(true, std::memory_order_release);
  std::lock_guard lock(socketMutex_);
  if (currentSocket_ >= 0) ::shutdown(currentSocket_, SHUT_RDWR);
}

void QuoteConnection::publishSocket(int fd) {
  std::lock_guard lock(socketMutex_);
  currentSocket_ = fd;
}

void QuoteConnection::closeSocket(int fd) {
  // Closed under the lock so that stop() never shuts down a descriptor number that has
  // already been reused elsewhere.
  std::lock_guard lock(socketMutex_);
  currentSocket_ = -1;
  ::close(fd);
}

int QuoteConnection::connectSocket(int fd) {
  const auto address = parseIpv4(host_);
  if (!address) return EINVAL;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port_);
  peer.sin_addr = *address;

  const int flags = ::fcntl(fd, F_GETFL);
  // The socket is non-blocking only for the connect, so the wait can be cut into slices. The
  // original flags are restored at the end, so later sends and receives block again.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  if (result != 0 && errno != EINPROGRESS) return errno;
  if (result != 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
      if (stopRequested()) return ECANCELED;
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kConnectSliceMs);
      // An interrupted poll counts as an empty slice; only the deadline check follows.
      if (ready < 0 && errno != EINTR) return errno;
      if (ready > 0) break;
      if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : errno;
}

bool QuoteConnection::receiveExact(int fd, std::uint8_t* out, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    if (stopRequested()) return false;
    const ssize_t n = ::recv(fd, out + got, std::min(count - got, kReceivePiece), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      tracef("quote server: recv() failed: %s\n", socketErrorText(errno));
      return false;
    }
    if (n == 0) {
      tracef("quote server: the connection closed after %zu of %zu bytes\n", got, count);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  // A stop that arrives after the last byte still fails the read.
  return !stopRequested();
}

bool QuoteConnection::exchange(const RequestHeader& request, ByteBuffer& target, ReplyHeader& reply) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    tracef("quote server: socket() failed: %s\n", std::strerror(errno));
    return false;
  }
  // Published at once, before any blocking call, so stop() can reach every later connect, send or
  // receive.
  publishSocket(fd);
  struct Closer {
    QuoteConnection* self;
    int fd;
    void close() {
      if (fd >= 0) self->closeSocket(fd);
      fd = -1;
    }
    ~Closer() { close(); }
  } closer{this, fd};

  // Checked after the socket is published: a stop() from now on reaches it.
  if (stopRequested()) return false;
  if (!setSocketTimeouts(fd, kTimeoutMs)) return false;
  if (const int error = connectSocket(fd); error != 0) {
    tracef("quote server %s:%u: connect() failed: %s\n", host_.c_str(), static_cast<unsigned>(port_),
           std::strerror(error));
    return false;
  }
  setNoDelay(fd);

  const auto header = encodeRequestHeader(request);
  if (!sendAll(fd, header.data(), header.size(), kSendPiece)) {
    tracef("quote server: send() of the request failed: %s\n", socketErrorText(errno));
    return false;
  }

  std::uint8_t replyBytes[kReplyHeaderSize];
  if (!receiveExact(fd, replyBytes, sizeof replyBytes)) {
    trace("quote server: no reply header\n");
    return false;
  }
  reply = decodeReplyHeader(replyBytes);
  // Set as soon as a header arrives, so every later failure below still counts as a server that
  // answered.
  answeredOnThisThread = true;
  if (reply.bodyLength == 0) {
    trace("无需更新\n");  // nothing newer than what the request holds
    target.clear();
    return false;
  }
  tracef("quote server: reply body of %u bytes, begin %d, end %d\n", reply.bodyLength,
         static_cast<int>(reply.begin), static_cast<int>(reply.end));
  if (reply.bodyLength > kMaxReplyBodySize) {
    tracef("quote server: reply body of %u bytes exceeds the limit\n", reply.bodyLength);
    return false;
  }

  const std::size_t length = reply.bodyLength;
  // scratch_ only grows, with 31 bytes to spare, and later exchanges reuse it under the same
  // mutex.
  if (scratch_.size() < length + 1) scratch_.assign(length + 32, 0);
  // Zeroes the body area plus one byte, so the byte after the body reads 0.
  std::memset(scratch_.data(), 0, length + 1);
  if (!receiveExact(fd, scratch_.data(), length)) return false;
  closer.close();

  const std::uint8_t* body = scratch_.data();
  if (reply.encoding == kEncodingZlib) {
    target.clear();
    target.appendU32(reply.begin);
    target.appendU32(reply.end);
    if (inflateZlib(body, length, target)) return true;
    tracef("quote server: the %zu-byte zlib body does not inflate\n", length);
    // When inflating fails, the target holds the raw compressed bytes without the begin and end
    // prefix, and the call fails.
    target.clear();
    target.append(body, length);
    return false;
  }
  target.clear();
  // Only the plain encoding gets the begin and end prefix. Any other encoding value gets the raw
  // body and still succeeds.
  if (reply.encoding == kEncodingPlain) {
    target.reserve(kPayloadPrefixSize + length);
    target.appendU32(reply.begin);
    target.appendU32(reply.end);
  }
  target.append(body, length);
  return true;
}

}  // namespace ostrel
