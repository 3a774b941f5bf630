#include "server/web/WebServerLimits.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "server/quote/SocketDeadline.h"
#include "server/web/RequestHead.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

// A wait is cut into slices this long so that a stopping server is noticed.
constexpr auto kStopCheck = std::chrono::milliseconds(100);
constexpr std::size_t kReadBuffer = 4096;
// How long, and how much, a refused client's further bytes are read and dropped.
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr char kBusyReply[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Set on the accepting thread while it hands a connection over the cap to the server,
// which then refuses it at once instead of reading it.
thread_local bool refuseConnection = false;

// The serving threads and the connections waiting for one. Connections over the cap are
// refused on the accepting thread, which stays free to accept.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  ConnectionQueue(std::size_t threads, std::size_t maxHeld) : maxHeld_(std::max(maxHeld, threads)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
  }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (held_ < maxHeld_) {
        ++held_;
        jobs_.push_back(std::move(fn));
        wake_.notify_one();
        return;
      }
    }
    refuseConnection = true;
    fn();
    refuseConnection = false;
  }

  // Waiting connections are still run: the listener is closed by now, so each is closed
  // at once.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        fn = std::move(jobs_.front());
        jobs_.pop_front();
      }
      fn();
      std::lock_guard lock(mutex_);
      --held_;
    }
  }

  const std::size_t maxHeld_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t held_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

std::string addressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return text;
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// One connection as cpp-httplib reads and writes it, over a plain socket or a TLS session
// on a non-blocking one. Reads fail once the request's deadline has passed, writes once
// the reply's has, and both as soon as the server stops.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int fd, SSL* ssl, std::function<bool()> stopping)
      : fd_(fd), ssl_(ssl), stopping_(std::move(stopping)) {}

  void setDeadlines(Deadline readBy, Deadline writeBy) {
    readBy_ = readBy;
    writeBy_ = writeBy;
  }

  // Whether the next request begins within the given time (keep-alive).
  bool readableWithin(std::chrono::milliseconds idle) const {
    return buffered() > 0 || (ssl_ && SSL_pending(ssl_) > 0) || wait(true, Clock::now() + idle);
  }

  bool is_readable() const override { return buffered() > 0 || (ssl_ && SSL_pending(ssl_) > 0) || wait(true, readBy_); }
  bool is_writable() const override { return wait(false, writeBy_); }

  ssize_t read(char* ptr, size_t size) override {
    if (buffered() == 0) {
      // Large reads go straight through; small ones (the header lines come a byte at a
      // time) are served from the buffer.
      pending_.clear();
      begin_ = 0;
      if (size >= kReadBuffer) return rawRead(ptr, size);
      const ssize_t n = readMore();
      if (n <= 0) return n;
    }
    const std::size_t n = std::min(size, buffered());
    std::memcpy(ptr, pending_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  // Reads until what is buffered begins with a whole request head or one that is refused;
  // Incomplete when the connection ends or the read deadline passes first. The head stays
  // buffered for the server to read.
  RequestHead readHead(const RequestHeadLimits& limits) {
    if (begin_ > 0) {
      pending_.erase(0, begin_);
      begin_ = 0;
    }
    for (;;) {
      RequestHead head = scanRequestHead(pending_, limits);
      if (head.verdict != HeadVerdict::Incomplete || readMore() <= 0) return head;
    }
  }

  // Tells the client why its request is refused and closes our side. What it still sends
  // is read and dropped for a moment: closing with unread bytes would reset the
  // connection, and the reset can destroy the reply before the client reads it.
  void refuse(HeadVerdict verdict) {
    const std::string reply = refusalReply(verdict);
    writeBy_ = Clock::now() + kLinger;
    for (std::size_t sent = 0; sent < reply.size();) {
      const ssize_t n = write(reply.data() + sent, reply.size() - sent);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    if (ssl_) SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_WR);
    readBy_ = Clock::now() + kLinger;
    char drain[kReadBuffer];
    for (std::size_t dropped = 0; dropped < kLingerBytes;) {
      const ssize_t n = rawRead(drain, sizeof drain);
      if (n <= 0) return;
      dropped += static_cast<std::size_t>(n);
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!ssl_) {
      for (;;) {
        if (!wait(false, writeBy_)) return -1;
        const ssize_t n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
    }
    for (;;) {
      const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
      if (n > 0) return n;
      if (!waitForSsl(SSL_get_error(ssl_, n), writeBy_)) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = addressText(address);
    port = portOf(address);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = addressText(address);
    port = portOf(address);
  }
  socket_t socket() const override { return fd_; }

  // Waits in slices until the socket is ready, the deadline passes or the server stops.
  bool wait(bool forReading, Deadline deadline) const {
    for (;;) {
      if (stopping_()) return false;
      const auto now = Clock::now();
      if (now >= deadline) return false;
      const Deadline slice = std::min(deadline, now + kStopCheck);
      if (forReading ? waitReadable(fd_, slice) : waitWritable(fd_, slice)) return true;
    }
  }

  // After a TLS call that could not go on: waits for what it needs. False on an error.
  bool waitForSsl(int error, Deadline deadline) const {
    if (error == SSL_ERROR_WANT_READ) return wait(true, deadline);
    if (error == SSL_ERROR_WANT_WRITE) return wait(false, deadline);
    return false;
  }

 private:
  std::size_t buffered() const { return pending_.size() - begin_; }

  // Appends one read to the buffer.
  ssize_t readMore() {
    char chunk[kReadBuffer];
    const ssize_t n = rawRead(chunk, sizeof chunk);
    if (n > 0) pending_.append(chunk, static_cast<std::size_t>(n));
    return n;
  }

  ssize_t rawRead(char* ptr, size_t size) {
    if (!ssl_) {
      for (;;) {
        if (!wait(true, readBy_)) return -1;
        const ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
    }
    for (;;) {
      const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
      if (n > 0) return n;
      const int error = SSL_get_error(ssl_, n);
      if (error == SSL_ERROR_ZERO_RETURN) return 0;
      if (!waitForSsl(error, readBy_)) return -1;
    }
  }

  int fd_;
  SSL* ssl_;
  std::function<bool()> stopping_;
  Deadline readBy_{}, writeBy_{};
  // Received and not yet read by the server, from begin_; at most a head and a read more.
  std::string pending_;
  std::size_t begin_ = 0;
};

template <class Base>
class LimitedServer : public Base {
 public:
  template <class... Args>
  explicit LimitedServer(const WebLimits& limits, Args&&... args) : Base(std::forward<Args>(args)...), limits_(limits) {
    this->new_task_queue = [limits] { return new ConnectionQueue(limits.threads, limits.maxConnections); };
  }

 private:
  static constexpr bool kTls = std::is_same_v<Base, httplib::SSLServer>;

  bool process_and_close_socket(socket_t sock) override {
    const auto connected = Clock::now();
    bool served = false;
    if (refuseConnection) {
      // Over the cap: told so (over plain HTTP) and closed without reading the request.
      if (!kTls) ::send(sock, kBusyReply, sizeof kBusyReply - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if constexpr (kTls) {
      served = serveTls(sock, connected);
    } else {
      DeadlineStream stream(sock, nullptr, [this] { return stopping(); });
      served = serveRequests(stream, connected);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
  }

  bool stopping() const { return this->svr_sock_ == INVALID_SOCKET; }

  bool serveTls(int sock, Clock::time_point connected) {
    SSL* ssl = SSL_new(this->ssl_context());
    if (!ssl) return false;
    const int flags = ::fcntl(sock, F_GETFL);
    ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    SSL_set_fd(ssl, sock);
    DeadlineStream stream(sock, ssl, [this] { return stopping(); });
    const Deadline handshakeBy = connected + limits_.requestTimeout;
    bool served = false;
    for (;;) {
      const int n = SSL_accept(ssl);
      if (n == 1) {
        served = serveRequests(stream, connected);
        SSL_shutdown(ssl);
        break;
      }
      if (!stream.waitForSsl(SSL_get_error(ssl, n), handshakeBy)) break;
    }
    SSL_free(ssl);
    ERR_clear_error();
    return served;
  }

  // Keep-alive: up to keepAliveRequests requests. The first must arrive whole within the
  // request time-out of the connect, each later one within that time of its first byte,
  // which must come within the idle time.
  bool serveRequests(DeadlineStream& stream, Clock::time_point connected) {
    bool served = false;
    for (std::size_t left = limits_.keepAliveRequests; left > 0; --left) {
      const bool first = left == limits_.keepAliveRequests;
      if (!first && !stream.readableWithin(limits_.keepAliveTimeout)) break;
      const auto start = first ? connected : Clock::now();
      stream.setDeadlines(start + limits_.requestTimeout, start + limits_.requestTimeout + limits_.replyTimeout);
      const RequestHead head = stream.readHead(limits_.head);
      if (head.verdict == HeadVerdict::Incomplete) break;
      if (head.verdict != HeadVerdict::Complete) {
        stream.refuse(head.verdict);
        break;
      }
      bool closed = false;
      served = this->process_request(stream, left == 1, closed, nullptr);
      if (!served || closed) break;
    }
    return served;
  }

  const WebLimits limits_;
};

}  // namespace

// The listening socket is a protected member; a pointer to it through a derived class
// reaches it in any server.
struct ListenerAccess : httplib::Server {
  static socket_t of(httplib::Server& server) { return server.*(&ListenerAccess::svr_sock_); }
};

void widenAcceptQueue(httplib::Server& server) {
  const socket_t listener = ListenerAccess::of(server);
  if (listener != INVALID_SOCKET) ::listen(listener, SOMAXCONN);
}

std::unique_ptr<httplib::Server> makeLimitedHttpServer(const WebLimits& limits) {
  return std::make_unique<LimitedServer<httplib::Server>>(limits);
}

std::unique_ptr<httplib::Server> makeLimitedHttpsServer(const WebLimits& limits, const std::string& certFile,
                                                        const std::string& keyFile) {
  auto server = std::make_unique<LimitedServer<httplib::SSLServer>>(limits, certFile.c_str(), keyFile.c_str());
  if (!server->is_valid()) return nullptr;
  return server;
}

}  // namespace ostrel
