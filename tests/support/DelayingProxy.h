/*
 * Runs one accept thread on a kernel-chosen loopback port and gives each accepted client its own
 * relay thread, which opens a fresh upstream connection and copies bytes both ways until the
 * server side closes. The relay threads share `stopping_` and `replies_` with their owner, and
 * `mutex_` guards the list of relay threads. Call `start()` before `port()` means anything.
 * `stop()` (also run by the destructor) sets the flag, unblocks `accept4` and joins every thread.
 */
#pragma once
// A TCP proxy on loopback that holds back every reply for a fixed time: the first bytes
// coming back from the server on each connection are passed on only `delay` after they
// arrived, the rest as they come. Requests pass at once. Stands for a slow server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace ostrel::testing {

class DelayingProxy {
 public:
  DelayingProxy(std::uint16_t upstreamPort, std::chrono::milliseconds delay) : upstreamPort_(upstreamPort), delay_(delay) {}
  ~DelayingProxy() { stop(); }
  DelayingProxy(const DelayingProxy&) = delete;
  DelayingProxy& operator=(const DelayingProxy&) = delete;

  // Binding to port 0 lets the kernel pick a free port, and `getsockname` reads that port back
  // into `address`.
  bool start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
  }

  void stop() {
    // This makes `stop()` do nothing on a proxy that never started or was already stopped, so the
    // destructor can always call it.
    if (!acceptThread_.joinable()) return;
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // The accept thread is joined before `relays_` is walked, so no relay thread can be added
    // while the joins run.
    acceptThread_.join();
    std::lock_guard lock(mutex_);
    // Each relay notices `stopping_` within about one 50 ms poll or sleep step, so these joins
    // finish quickly.
    for (std::thread& t : relays_) t.join();
    relays_.clear();
    ::close(listener_);
  }

  std::uint16_t port() const { return port_; }
  // Connections that got a reply through the proxy.
  int replies() const { return replies_; }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void acceptLoop() {
    while (!stopping_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // Shutting down the listener in `stop()` makes `accept4` fail, which ends the loop here;
        // other failures are retried.
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mutex_);
      // Finished relay threads stay in the list until `stop()` joins them.
      relays_.emplace_back([this, client] { relay(client); });
    }
  }

  // Both directions on one thread with poll(); the stop flag is seen at every wake-up.
  void relay(int client) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(upstreamPort_);
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(client);
      if (upstream >= 0) ::close(upstream);
      return;
    }
    // This bounds both the poll wait and each step of the reply delay, which sets how soon a relay
    // reacts to `stop()`.
    constexpr int kWakeMs = 50;
    bool clientOpen = true, upstreamOpen = true, replied = false;
    char buffer[16384];
    while (!stopping_ && upstreamOpen) {
      // After the client's end of stream its events are 0, because a socket at end of stream would
      // otherwise wake `poll` every time.
      pollfd fds[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0}, {upstream, POLLIN, 0}};
      if (::poll(fds, 2, kWakeMs) <= 0) continue;
      if (fds[0].revents) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
          clientOpen = false;
          ::shutdown(upstream, SHUT_WR);
        } else if (::send(upstream, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
          // A short send ends the relay, because each chunk is sent with a single call.
          break;
        }
      }
      if (fds[1].revents) {
        // This runs on the first readiness of the server side, even if that readiness is its
        // close, so `replies_` counts at most one per connection.
        if (!replied) {
          replied = true;
          const auto until = std::chrono::steady_clock::now() + delay_;
          while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(kWakeMs));
          ++replies_;
        }
        const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
        if (n <= 0) upstreamOpen = false;
        else if (::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(upstream);
  }

  std::uint16_t upstreamPort_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> replies_{0};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::list<std::thread> relays_;
};

}  // namespace ostrel::testing
