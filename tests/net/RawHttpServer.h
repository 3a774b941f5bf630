#pragma once
// An HTTP server on an ephemeral loopback port that answers with whatever bytes a test
// writes, so it can misbehave: it records each request head and hands the connection to
// the test's handler.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ostrel::testing {

class RawHttpServer {
 public:
  // Called with the connection and the request head (up to the blank line, included).
  using Handler = std::function<void(RawHttpServer& server, int fd, const std::string& request)>;

  explicit RawHttpServer(Handler handler, int backlog = 16) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, backlog) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~RawHttpServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  bool stopping() const { return stopping_; }

  // Sends bytes as they stand (false when the peer is gone).
  static bool send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Waits until the client closes its side or the time runs out; true when it closed.
  static bool waitForClientClose(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char scratch[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n <= 0) return true;
      }
    }
    return false;
  }

 private:
  void run() {
    while (!stopping_) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      handler_(*this, fd, request);
      ::close(fd);
    }
  }

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A handler that always writes the same response bytes and closes.
inline RawHttpServer::Handler answer(std::string response) {
  return [response = std::move(response)](RawHttpServer&, int fd, const std::string&) {
    RawHttpServer::send(fd, response);
  };
}

// The body of a request whose head (and perhaps part of the body) was read into
// `request`: the rest up to its Content-Length is read from fd.
inline std::string requestBody(int fd, const std::string& request) {
  const std::size_t field = request.find("Content-Length: ");
  const std::size_t headEnd = request.find("\r\n\r\n");
  if (field == std::string::npos || headEnd == std::string::npos) return {};
  const std::size_t length = std::stoul(request.substr(field + 16));
  std::string body = request.substr(headEnd + 4);
  char chunk[4096];
  while (body.size() < length) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

// The path of a recorded request head ("GET /a?b HTTP/1.1..." gives "/a?b").
inline std::string requestPath(const std::string& request) {
  const std::size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

}  // namespace ostrel::testing
