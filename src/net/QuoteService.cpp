/*
 * Keeps one process-wide QuoteService, created lazily and torn down on request, and routes its
 * requests. Synchronous requests go to the primary connection, or to the secondary one while the
 * primary is busy, and queued requests become tasks for the worker pool. A mutex-guarded override
 * lets dataSource() hand out another DataSource in place of the service. probeServer measures
 * latency on a throwaway socket, independent of any service.
 */
#include "net/QuoteService.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>

#include "net/RequestCodes.h"
#include "net/Socket.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

struct ServiceSlot {
  std::mutex mutex;
  std::unique_ptr<QuoteService> service;
};
ServiceSlot& slot() {
  static ServiceSlot s;
  return s;
}

struct DataSourceOverride {
  std::mutex mutex;
  DataSource* source = nullptr;
};
DataSourceOverride& dataSourceOverride() {
  static DataSourceOverride o;
  return o;
}

// Reads exactly count bytes in pieces of at most kReceivePiece. An interrupted call is retried,
// while an error or the peer closing (0 bytes) fails the whole read.
bool receiveAll(int fd, std::uint8_t* out, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::recv(fd, out + got, std::min(count - got, QuoteConnection::kReceivePiece), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

QuoteService* QuoteService::instance() {
  std::lock_guard lock(slot().mutex);
  // Later calls reuse the same service; a call after destroy() builds a new one from the settings
  // as they are then.
  if (!slot().service) slot().service = std::make_unique<QuoteService>(quoteServerHost(), quoteServerPort());
  return slot().service.get();
}

void QuoteService::destroy() {
  std::unique_ptr<QuoteService> doomed;
  {
    std::lock_guard lock(slot().mutex);
    // The service leaves the slot under the lock but is destroyed when doomed goes out of scope,
    // after the lock is released, so its shutdown does not run while instance() callers wait on
    // the slot.
    doomed = std::move(slot().service);
  }
}

QuoteService::QuoteService(std::string host, std::uint16_t port, int workerCount)
    : host_(std::move(host)), port_(port), primary_(host_, port_), secondary_(host_, port_), pool_(host_, port_, queue_) {
  // Every part must report to health_ before the pool's workers start, hence this order.
  primary_.setHealth(&health_);
  secondary_.setHealth(&health_);
  pool_.setHealth(&health_);
  pool_.start(workerCount);
}

QuoteService::~QuoteService() { shutdown(); }

void QuoteService::shutdown() {
  health_.markStopped();
  primary_.stop();
  secondary_.stop();
  pool_.stop();
}

bool QuoteService::request(std::uint16_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                           ByteBuffer& target) {
  const RequestHeader header{code, id, begin, end};
  // An empty result means the primary was busy; run() then waits for the secondary's lock.
  if (auto result = primary_.runIfIdle(header, &target)) return *result;
  return secondary_.run(header, &target);
}

bool QuoteService::queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                                CompletionCallback callback, void* user) {
  DownloadTask task;
  task.code = code;
  task.id = id;
  task.begin = begin;
  task.end = end;
  task.callback = callback;
  task.user = user;
  queue_.add(task);
  // Always true, because adding to the queue reports no failure.
  return true;
}

int QuoteService::probeServer(const std::string& host, std::uint16_t port) {
  // Timing starts before the address is parsed, so the result includes connecting, sending the
  // 16-byte header and receiving the whole reply.
  const auto started = std::chrono::steady_clock::now();
  const auto address = parseIpv4(host);
  if (!address) return -1;
  SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid() || !setSocketTimeouts(socket.get(), QuoteConnection::kTimeoutMs)) return -1;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = *address;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) return -1;
  setNoDelay(socket.get());

  RequestHeader probe;
  probe.code = REQ_SERVER_PROBE;
  const auto request = encodeRequestHeader(probe);
  if (!sendAll(socket.get(), request.data(), request.size(), QuoteConnection::kSendPiece)) return -1;
  std::uint8_t replyBytes[kReplyHeaderSize];
  if (!receiveAll(socket.get(), replyBytes, sizeof replyBytes)) return -1;
  // A reply whose body length differs from kProbeBodySize counts as a failure before its body is
  // read.
  if (decodeReplyHeader(replyBytes).bodyLength != kProbeBodySize) return -1;
  std::uint8_t body[kProbeBodySize];
  if (!receiveAll(socket.get(), body, sizeof body)) return -1;
  socket.close();
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

DataSource* dataSource() {
  {
    std::lock_guard lock(dataSourceOverride().mutex);
    // The override lock is released before instance() takes the slot lock, so the two are never
    // held together; a null override falls through to the service.
    if (dataSourceOverride().source) return dataSourceOverride().source;
  }
  return QuoteService::instance();
}

void setDataSourceOverride(DataSource* source) {
  std::lock_guard lock(dataSourceOverride().mutex);
  dataSourceOverride().source = source;
}

}  // namespace ostrel
