/*
 * Each accepted connection gets a plan drawn from one seeded generator on the accept thread, so
 * faults follow accept order. A relay thread per connection then reads one request header,
 * forwards it, reads the whole reply and applies the plan. `mutex_` guards `stopping_`, the
 * connection list and the counts. `wake_` lets `stop()` cut short a stalled reply. Finished relay
 * threads are joined and dropped on the next accept.
 */
#pragma once
// A quote-protocol proxy on loopback between a client and a quote server that spoils
// replies by a seed: it closes the connection before the request, stalls a reply at a
// random offset, truncates it there (end of stream), resets the connection there, or
// flips one byte of a zlib body (the only reply bytes the protocol can check). The same
// seed spoils the same connections in the same way.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "net/QuoteProtocol.h"
#include "net/Socket.h"
#include "server/quote/SocketDeadline.h"

namespace ostrel::testing {

class FaultProxy {
 public:
  // `kFaultCount` is not a fault: it sizes `counts_` and bounds the random fault draw.
  enum Fault { kNone, kClose, kStall, kTruncate, kReset, kCorrupt, kFaultCount };

  struct Options {
    std::uint32_t seed = 1;
    double faultShare = 0.4;  // of the connections, the rest pass untouched
    std::chrono::milliseconds maxStall{200};
  };

  FaultProxy(std::uint16_t upstreamPort, Options options)
      : upstreamPort_(upstreamPort), options_(options), random_(options.seed) {}
  ~FaultProxy() { stop(); }

  bool start() {
    listener_ = SocketHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.get(), 64) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      // Checking under the lock makes a second `stop()`, or one before `start()`, return at once.
      if (stopping_ || !acceptThread_.joinable()) return;
      stopping_ = true;
      ::shutdown(listener_.get(), SHUT_RDWR);
      // Shutting down both sockets of each open connection makes relays blocked on them return
      // instead of waiting out `kTimeout`.
      for (auto& c : connections_) {
        ::shutdown(c->client.get(), SHUT_RDWR);
        ::shutdown(c->upstream.get(), SHUT_RDWR);
      }
    }
    wake_.notify_all();
    acceptThread_.join();
    // The accept thread has ended, so the list no longer changes and is walked without the lock.
    for (auto& c : connections_) c->thread.join();
    connections_.clear();
  }

  std::uint16_t port() const { return port_; }
  // How often each fault was applied.
  std::array<std::size_t, kFaultCount> counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  struct Plan {
    Fault fault = kNone;
    double at = 0;  // offset as a share of the reply
    std::chrono::milliseconds stall{0};
  };
  struct Connection {
    SocketHandle client, upstream;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  static constexpr auto kTimeout = std::chrono::seconds(15);

  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  Plan nextPlan() {
    std::uniform_real_distribution<double> share(0, 1);
    Plan plan;
    if (share(random_) < options_.faultShare) {
      // The draw is 0..4, shifted to 1..5, so a faulted connection gets `kClose` to `kCorrupt` and
      // never `kNone` or `kFaultCount`. For example, with `faultShare` 0.4 a first draw of 0.3
      // faults and 0.7 passes.
      plan.fault = static_cast<Fault>(1 + std::uniform_int_distribution<int>(0, kFaultCount - 2)(random_));
    }
    plan.at = share(random_);
    plan.stall = std::chrono::milliseconds(
        std::uniform_int_distribution<long long>(0, options_.maxStall.count())(random_));
    return plan;
  }

  void acceptLoop() {
    for (;;) {
      const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard lock(mutex_);
      if (stopping_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      if (fd < 0) continue;
      // Reaps relay threads whose `done` is set, so the list holds only live connections plus ones
      // still finishing.
      for (auto it = connections_.begin(); it != connections_.end();) {
        if (!(*it)->done.load()) {
          ++it;
          continue;
        }
        (*it)->thread.join();
        it = connections_.erase(it);
      }
      auto c = std::make_unique<Connection>();
      c->client = SocketHandle(fd);
      // The upstream socket is connected only in `relay`, after a request header arrives, so port
      // probes never reach the server.
      c->upstream = SocketHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      // The pointer stays valid because the `unique_ptr` in `connections_` keeps the connection
      // until its thread is joined.
      Connection* raw = c.get();
      const Plan plan = nextPlan();
      raw->thread = std::thread([this, raw, plan] {
        relay(*raw, plan);
        raw->done.store(true);
      });
      connections_.push_back(std::move(c));
    }
  }

  void count(Fault fault) {
    std::lock_guard lock(mutex_);
    ++counts_[fault];
  }

  void relay(Connection& c, Plan plan) {
    // Closes the client before reading anything and never contacts the server.
    if (plan.fault == kClose) {
      count(kClose);
      ::shutdown(c.client.get(), SHUT_RDWR);
      return;
    }
    // One deadline covers the request, the connect and the whole reply.
    const Deadline deadline = std::chrono::steady_clock::now() + kTimeout;
    std::uint8_t request[kRequestHeaderSize];
    // The client's port probe connects and sends nothing.
    if (!receiveAllBefore(c.client.get(), request, sizeof request, deadline)) return;
    const sockaddr_in upstream = loopback(upstreamPort_);
    if (::connect(c.upstream.get(), reinterpret_cast<const sockaddr*>(&upstream), sizeof upstream) != 0 ||
        !sendAllBefore(c.upstream.get(), request, sizeof request, sizeof request, deadline)) {
      return;
    }
    std::uint8_t headerBytes[kReplyHeaderSize];
    if (!receiveAllBefore(c.upstream.get(), headerBytes, sizeof headerBytes, deadline)) return;
    const ReplyHeader header = decodeReplyHeader(headerBytes);
    std::vector<std::uint8_t> reply(headerBytes, headerBytes + kReplyHeaderSize);
    // With a header announcing a body of 100, the buffer becomes `kReplyHeaderSize` + 100 bytes.
    reply.resize(kReplyHeaderSize + header.bodyLength);
    if (!receiveAllBefore(c.upstream.get(), reply.data() + kReplyHeaderSize, header.bodyLength, deadline)) return;

    // A flipped byte is only detectable in a zlib body; elsewhere the reply is cut instead.
    if (plan.fault == kCorrupt && (header.encoding != kEncodingZlib || header.bodyLength == 0)) plan.fault = kTruncate;
    // `at` lies in [0, 1). With `at` 0.5 and a body of 100, `kCorrupt` flips byte
    // `kReplyHeaderSize` + 50, while the other faults cut at half of the whole reply, header
    // included.
    const std::size_t offset = plan.fault == kCorrupt
                                   ? kReplyHeaderSize + static_cast<std::size_t>(plan.at * header.bodyLength)
                                   : static_cast<std::size_t>(plan.at * reply.size());
    // Counted after the switch from corrupt to truncate, so `counts_` records the fault actually
    // applied.
    count(plan.fault);
    const int client = c.client.get();
    switch (plan.fault) {
      case kCorrupt:
        reply[offset] ^= 0x5a;
        [[fallthrough]];
      case kNone:
        sendAll(client, reply.data(), reply.size(), reply.size());
        break;
      case kStall: {
        sendAll(client, reply.data(), offset, reply.size());
        std::unique_lock lock(mutex_);
        // The wait returns true only when stop was requested, and then the rest of the reply is
        // dropped.
        if (wake_.wait_for(lock, plan.stall, [&] { return stopping_; })) return;
        lock.unlock();
        sendAll(client, reply.data() + offset, reply.size() - offset, reply.size());
        break;
      }
      case kTruncate:
        // Truncate sends the prefix and then falls through to the shutdown below, which the client
        // reads as end of stream.
        sendAll(client, reply.data(), offset, reply.size());
        break;
      case kReset: {
        sendAll(client, reply.data(), offset, reply.size());
        const linger abort{1, 0};  // closing now sends a reset instead of the end of stream
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        std::lock_guard lock(mutex_);  // stop() shuts sockets down under the lock
        // Closed under the lock so that `stop()` never shuts down this socket while it is being
        // closed.
        c.client.close();
        return;
      }
      default:
        break;
    }
    ::shutdown(client, SHUT_RDWR);
  }

  const std::uint16_t upstreamPort_;
  const Options options_;
  std::mt19937 random_;
  SocketHandle listener_;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // A plain bool under `mutex_`, read in the predicate of `wake_`.
  bool stopping_ = false;
  std::list<std::unique_ptr<Connection>> connections_;
  std::array<std::size_t, kFaultCount> counts_{};
};

}  // namespace ostrel::testing
