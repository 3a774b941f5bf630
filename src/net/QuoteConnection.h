#pragma once
// One quote-server endpoint as one thread at a time uses it: each request opens a TCP
// connection, sends the request header, reads one reply and closes.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/LinkHealth.h"
#include "net/QuoteProtocol.h"

namespace ostrel {

class QuoteConnection {
 public:
  static constexpr int kTimeoutMs = 10000;
  static constexpr std::size_t kSendPiece = 1024;
  static constexpr std::size_t kReceivePiece = 16384;

  QuoteConnection(std::string host, std::uint16_t port);
  QuoteConnection(const QuoteConnection&) = delete;
  QuoteConnection& operator=(const QuoteConnection&) = delete;

  // Runs one request under the connection's lock. True when target (the default buffer
  // when null) holds the reply payload: begin, end and the body (inflated for encoding 1),
  // or the raw body for an unknown encoding. reply, when given, receives the reply header.
  bool run(const RequestHeader& request, ByteBuffer* target, ReplyHeader* reply = nullptr);
  // Same, but only when no other request holds the connection; nothing when it is busy.
  std::optional<bool> runIfIdle(const RequestHeader& request, ByteBuffer* target, ReplyHeader* reply = nullptr);

  // Sets the stop flag and shuts down the socket of an exchange in progress, so that a
  // receive fails at once instead of waiting for its time-out. Later requests fail.
  void stop();
  bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Where the outcome of every exchange is recorded (null: nowhere); set before use.
  void setHealth(LinkHealth* health) { health_ = health; }
  bool busy() const { return busy_.load(std::memory_order_acquire); }

  // The reply buffer of requests that name no target; valid while the caller still holds
  // the result of run() and no other request runs here.
  ByteBuffer& defaultBuffer() { return defaultBuffer_; }

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }

 private:
  bool runLocked(const RequestHeader& request, ByteBuffer* target, ReplyHeader* reply);
  bool exchange(const RequestHeader& request, ByteBuffer& target, ReplyHeader& reply);
  // 0 when connected, else the errno value of the failure: EINVAL for a host that is no
  // dotted IPv4 address, ETIMEDOUT when the time-out passed, ECANCELED after stop().
  int connectSocket(int fd);
  bool receiveExact(int fd, std::uint8_t* out, std::size_t count);
  void publishSocket(int fd);
  void closeSocket(int fd);

  std::string host_;
  std::uint16_t port_;
  ByteBuffer defaultBuffer_;
  std::vector<std::uint8_t> scratch_;  // reused across requests; only grows
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
  std::mutex mutex_;       // held for a whole request
  std::mutex socketMutex_; // guards currentSocket_ against stop() from another thread
  int currentSocket_ = -1;
  LinkHealth* health_ = nullptr;
};

}  // namespace ostrel
