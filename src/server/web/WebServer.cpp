#include "server/web/WebServer.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "server/web/HttpExchange.h"
#include "server/web/WorkerPool.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

constexpr std::size_t kReadChunk = 4096;
// Before a connection closes, what the client still sends is read and dropped for a
// moment: closing with unread bytes would reset the connection, and the reset can destroy
// the reply before the client reads it.
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr std::size_t kLingerBytes = 1 << 20;
// Out of descriptors: the next accept is tried after this pause instead of at once.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

constexpr std::size_t kMaxDefaultLoginThreads = 16;

void fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

// "application/x-www-form-urlencoded", any parameters after it allowed.
bool isFormType(std::string_view contentType) {
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  const std::string_view type = contentType.substr(0, contentType.find(';'));
  return std::equal(type.begin(), type.end(), kForm.begin(), kForm.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

std::size_t loginThreadsFor(const WebLimits& limits) {
  if (limits.loginThreads > 0) return limits.loginThreads;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxDefaultLoginThreads);
}

// What the connections of one running server share. The counts are touched on the event
// loop's thread only; the worker pools take tasks from any thread.
struct ServerState {
  ServerState(const WebRegistry& registry, const WebServerOptions& options)
      : registry(registry),
        options(options),
        acceptor(io),
        acceptRetry(io),
        pages(options.limits.threads, options.limits.maxConnections),
        logins(loginThreadsFor(options.limits), options.limits.maxWaitingLogins) {}

  bool admits(const std::string& address) const {
    const auto found = perAddress.find(address);
    return open < options.limits.maxConnections &&
           (found == perAddress.end() || found->second < options.limits.maxConnectionsPerAddress);
  }
  void opened(const std::string& address) {
    ++open;
    ++perAddress[address];
  }
  void closed(const std::string& address) {
    --open;
    const auto found = perAddress.find(address);
    if (found != perAddress.end() && --found->second == 0) perAddress.erase(found);
  }

  const WebRegistry& registry;
  const WebServerOptions options;
  std::unique_ptr<asio::ssl::context> tls;  // outlives the connections' TLS streams
  // Destroyed after the members below: the handlers it still holds own the connections,
  // which then close without touching the counts.
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::steady_timer acceptRetry;
  WorkerPool pages;
  WorkerPool logins;
  std::size_t open = 0;
  std::unordered_map<std::string, std::size_t> perAddress;
};

// One client connection, driven by the event loop: the head and body are read there with
// their deadlines, the whole request is answered by a worker, and the reply is written
// there again.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(ServerState& server, Stream stream, std::string remote, std::string local)
      : server_(server),
        limits_(server.options.limits),
        stream_(std::move(stream)),
        deadline_(server.io),
        remote_(std::move(remote)),
        local_(std::move(local)) {}

  void start() {
    requestStart_ = Clock::now();
    armUntil(requestStart_ + headTime());
    if constexpr (kTls) {
      stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](asio::error_code ec) {
        if (ec) return self->close();
        self->readHead();
      });
    } else {
      readHead();
    }
  }

 private:
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

  // The head must also come within the time of the whole request.
  std::chrono::milliseconds headTime() const { return std::min(limits_.headTimeout, limits_.requestTimeout); }

  tcp::socket& socket() {
    if constexpr (kTls) {
      return stream_.next_layer();
    } else {
      return stream_;
    }
  }

  void armUntil(Clock::time_point when) {
    deadline_.expires_at(when);
    deadline_.async_wait([weak = this->weak_from_this()](asio::error_code ec) {
      if (ec) return;  // re-armed or cancelled
      if (auto self = weak.lock()) self->close();
    });
  }

  // Appends one read to what was received, then goes on with `next`.
  void readMore(void (Connection::*next)()) {
    stream_.async_read_some(asio::buffer(chunk_),
                            [self = this->shared_from_this(), next](asio::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->received_.append(self->chunk_, n);
                              ((*self).*next)();
                            });
  }

  void readHead() {
    if (awaitingNext_ && !received_.empty()) {
      // A later request began: its head has the same time as the first one's.
      awaitingNext_ = false;
      requestStart_ = Clock::now();
      armUntil(requestStart_ + headTime());
    }
    head_ = scanRequestHead(received_, limits_.head);
    switch (head_.verdict) {
      case HeadVerdict::Incomplete:
        return readMore(&Connection::readHead);
      case HeadVerdict::Complete:
        break;
      default:
        return finish(closingReply(refusalStatus(head_.verdict)));
    }
    if (head_.bodyBytes == 0) return dispatch();
    armUntil(requestStart_ + limits_.requestTimeout);
    if (head_.expectContinue && received_.size() < head_.headBytes + head_.bodyBytes) {
      out_ = kContinue;
      asio::async_write(stream_, asio::buffer(out_), [self = this->shared_from_this()](asio::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->readBody();
      });
      return;
    }
    readBody();
  }

  void readBody() {
    if (received_.size() < head_.headBytes + head_.bodyBytes) return readMore(&Connection::readBody);
    dispatch();
  }

  // The whole request is here: a worker of its lane answers it.
  void dispatch() {
    deadline_.cancel();
    const std::string method = head_.method;
    const std::string body = received_.substr(head_.headBytes, head_.bodyBytes);
    received_.erase(0, head_.headBytes + head_.bodyBytes);
    if (method != "GET" && method != "HEAD" && method != "POST") return finish(closingReply(405));
    WebRequest request = webRequestOf(head_, remote_, local_);
    if (method == "POST" && isFormType(head_.contentType)) addQueryParams(body, request.params);
    const bool keepAlive = head_.keepAlive && served_ + 1 < limits_.keepAliveRequests;
    const bool withBody = method != "HEAD";
    WorkerPool& lane = server_.registry.laneOf(request) == WebLane::Logins ? server_.logins : server_.pages;
    auto task = [self = this->shared_from_this(), request = std::move(request), keepAlive, withBody]() mutable {
      WebReply reply;
      try {
        reply = self->server_.registry.answer(request);
      } catch (...) {
        // A failing handler costs its own request, never the server.
        reply = WebReply::text("internal error");
        reply.status = 500;
      }
      // The path alone: a login's query carries the encoded password.
      if (self->server_.options.verbose) {
        std::fprintf(stderr, "web %s %s -> %d\n", self->remote_.c_str(), request.path.c_str(), reply.status);
      }
      std::string bytes = replyBytes(reply, keepAlive, withBody);
      asio::io_context& io = self->server_.io;
      asio::post(io, [self = std::move(self), bytes = std::move(bytes), keepAlive]() mutable {
        self->reply(std::move(bytes), keepAlive);
      });
    };
    if (!lane.tryPost(std::move(task))) finish(closingReply(503));
  }

  void reply(std::string bytes, bool keepAlive) {
    if (!keepAlive) return finish(std::move(bytes));
    armUntil(Clock::now() + limits_.replyTimeout);
    out_ = std::move(bytes);
    asio::async_write(stream_, asio::buffer(out_), [self = this->shared_from_this()](asio::error_code ec, std::size_t) {
      if (ec) return self->close();
      ++self->served_;
      self->awaitingNext_ = true;
      self->armUntil(Clock::now() + self->limits_.keepAliveTimeout);
      self->readHead();
    });
  }

  // Writes the last reply of the connection, then closes it after a short linger.
  void finish(std::string bytes) {
    armUntil(Clock::now() + limits_.replyTimeout);
    out_ = std::move(bytes);
    asio::async_write(stream_, asio::buffer(out_), [self = this->shared_from_this()](asio::error_code ec, std::size_t) {
      if (ec) return self->close();
      asio::error_code ignored;
      self->socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->armUntil(Clock::now() + kLinger);
      self->received_.clear();
      self->drain();
    });
  }

  void drain() {
    socket().async_read_some(asio::buffer(chunk_), [self = this->shared_from_this()](asio::error_code ec, std::size_t n) {
      self->dropped_ += n;
      if (ec || self->dropped_ >= kLingerBytes) return self->close();
      self->drain();
    });
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    deadline_.cancel();
    asio::error_code ignored;
    socket().shutdown(tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
    server_.closed(remote_);
  }

  ServerState& server_;
  const WebLimits& limits_;
  Stream stream_;
  asio::steady_timer deadline_;
  const std::string remote_, local_;
  std::string received_;  // the current request's bytes and whatever followed them
  char chunk_[kReadChunk];
  RequestHead head_;
  std::string out_;
  Clock::time_point requestStart_;
  std::size_t served_ = 0;
  std::size_t dropped_ = 0;
  bool awaitingNext_ = false;  // a reply went out; the next request has not begun
  bool closed_ = false;
};

std::unique_ptr<asio::ssl::context> loadTls(const WebServerOptions& options) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  asio::error_code ec;
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1,
                       ec);
  if (ec) return nullptr;
  context->use_certificate_chain_file(options.tlsCertFile, ec);
  if (ec) return nullptr;
  context->use_private_key_file(options.tlsKeyFile, asio::ssl::context::pem, ec);
  if (ec || SSL_CTX_check_private_key(context->native_handle()) != 1) return nullptr;
  return context;
}

}  // namespace

class WebServer::Impl {
 public:
  explicit Impl(WebRegistry registry) : registry_(std::move(registry)) {}
  ~Impl() { stop(); }

  bool start(const WebServerOptions& options, std::string* error) {
    stop();
    asio::error_code ec;
    const auto address = asio::ip::make_address_v4(options.bindAddress, ec);
    if (ec) {
      fail(error, "not a dotted IPv4 address: " + options.bindAddress);
      return false;
    }
    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) {
      fail(error, "--tls-cert and --tls-key go together");
      return false;
    }
    auto state = std::make_unique<ServerState>(registry_, options);
    if (!options.tlsCertFile.empty()) {
      state->tls = loadTls(options);
      if (!state->tls) {
        fail(error, "cannot load the certificate " + options.tlsCertFile + " or its key " + options.tlsKeyFile);
        return false;
      }
    }
    // SO_REUSEADDR only: a restart may bind at once, a second server may not share the port.
    tcp::acceptor& acceptor = state->acceptor;
    const tcp::endpoint endpoint(address, options.port);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    // A burst of logins would overflow a short accept queue and cost each dropped SYN a
    // second or more; the kernel caps this at net.core.somaxconn.
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    const auto bound = ec ? tcp::endpoint() : acceptor.local_endpoint(ec);
    if (ec) {
      fail(error, "cannot listen on " + options.bindAddress + ":" + std::to_string(options.port));
      return false;
    }
    port_ = bound.port();
    state_ = std::move(state);
    accept();
    loop_ = std::thread([state = state_.get()] {
      auto work = asio::make_work_guard(state->io);
      state->io.run();
    });
    return true;
  }

  void stop() {
    if (!state_) return;
    state_->io.stop();
    if (loop_.joinable()) loop_.join();
    // The workers finish what they answer; their replies are dropped with the loop.
    state_->pages.shutdown();
    state_->logins.shutdown();
    state_.reset();
    port_ = 0;
  }

  std::uint16_t port() const { return port_; }
  bool tls() const { return state_ && state_->tls; }

 private:
  void accept() {
    state_->acceptor.async_accept([this](asio::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        state_->acceptRetry.expires_after(kAcceptRetry);
        state_->acceptRetry.async_wait([this](asio::error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      admit(std::move(socket));
      accept();
    });
  }

  // Over a cap the client is told so (over plain HTTP) and closed without being read.
  void admit(tcp::socket socket) {
    asio::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;
    const tcp::endpoint local = socket.local_endpoint(ec);
    if (ec) return;
    const std::string address = remote.address().to_string();
    if (!state_->admits(address)) {
      if (!state_->tls) {
        const std::string busy = closingReply(503);
        socket.non_blocking(true, ec);
        socket.send(asio::buffer(busy), 0, ec);
      }
      socket.close(ec);
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    state_->opened(address);
    if (state_->tls) {
      std::make_shared<Connection<TlsStream>>(*state_, TlsStream(std::move(socket), *state_->tls), address,
                                              local.address().to_string())
          ->start();
    } else {
      std::make_shared<Connection<tcp::socket>>(*state_, std::move(socket), address, local.address().to_string())
          ->start();
    }
  }

  const WebRegistry registry_;
  std::unique_ptr<ServerState> state_;
  std::thread loop_;
  std::uint16_t port_ = 0;
};

WebServer::WebServer(WebRegistry registry) : impl_(std::make_unique<Impl>(std::move(registry))) {}
WebServer::~WebServer() = default;
bool WebServer::start(const WebServerOptions& options, std::string* error) { return impl_->start(options, error); }
void WebServer::stop() { impl_->stop(); }
std::uint16_t WebServer::port() const { return impl_->port(); }
bool WebServer::tls() const { return impl_->tls(); }

}  // namespace ostrel
