#include "server/web/WebServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ostrel {
namespace {

bool isDottedIpv4(const std::string& text) {
  in_addr address{};
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

}  // namespace

class WebServer::Impl {
 public:
  explicit Impl(WebRegistry registry) : registry_(std::move(registry)) {}
  ~Impl() { stop(); }

  bool start(const WebServerOptions& options, std::string* error) {
    stop();
    if (!isDottedIpv4(options.bindAddress)) {
      fail(error, "not a dotted IPv4 address: " + options.bindAddress);
      return false;
    }
    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) {
      fail(error, "--tls-cert and --tls-key go together");
      return false;
    }
    if (!options.tlsCertFile.empty()) {
      auto secure = makeLimitedHttpsServer(options.limits, options.tlsCertFile, options.tlsKeyFile);
      if (!secure) {
        fail(error, "cannot load the certificate " + options.tlsCertFile + " or its key " + options.tlsKeyFile);
        return false;
      }
      server_ = std::move(secure);
      tls_ = true;
    } else {
      server_ = makeLimitedHttpServer(options.limits);
      tls_ = false;
    }
    verbose_ = options.verbose;
    server_->set_payload_max_length(options.limits.head.maxBodyBytes);
    // The library's default adds SO_REUSEPORT, which would let a second server share our
    // port without an error; a restart only needs SO_REUSEADDR.
    server_->set_socket_options([](int socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      serve(request, response);
    });

    if (options.port == 0) {
      const int bound = server_->bind_to_any_port(options.bindAddress.c_str());
      port_ = bound > 0 ? static_cast<std::uint16_t>(bound) : 0;
    } else if (server_->bind_to_port(options.bindAddress.c_str(), options.port)) {
      port_ = options.port;
    }
    if (port_ == 0) {
      fail(error, "cannot listen on " + options.bindAddress + ":" + std::to_string(options.port));
      server_.reset();
      return false;
    }
    widenAcceptQueue(*server_);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a loop that is already running, so wait for it to begin.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  void stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    port_ = 0;
  }

  std::uint16_t port() const { return port_; }
  bool tls() const { return server_ && tls_; }

 private:
  void serve(const httplib::Request& request, httplib::Response& response) const {
    WebRequest web;
    web.path = request.path;
    web.params.insert(request.params.begin(), request.params.end());
    web.remoteAddress = request.remote_addr;
    web.localAddress = request.local_addr;
    const WebReply reply = registry_.answer(web);
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.c_str());
    // The path alone: a login's query carries the encoded password.
    if (verbose_) std::fprintf(stderr, "web %s %s -> %d\n", request.remote_addr.c_str(), request.path.c_str(), reply.status);
  }

  const WebRegistry registry_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  bool tls_ = false;
  bool verbose_ = false;
};

WebServer::WebServer(WebRegistry registry) : impl_(std::make_unique<Impl>(std::move(registry))) {}
WebServer::~WebServer() = default;
bool WebServer::start(const WebServerOptions& options, std::string* error) { return impl_->start(options, error); }
void WebServer::stop() { impl_->stop(); }
std::uint16_t WebServer::port() const { return impl_->port(); }
bool WebServer::tls() const { return impl_->tls(); }

}  // namespace ostrel
