#pragma once
// The reference server's web side: answers GET, HEAD and POST requests from a WebRegistry
// over HTTP, or over HTTPS when a certificate and its key are given (the fields of a posted
// form join those of the query). One event-loop thread reads
// every request and writes every reply; workers (pages and logins apart, see WebLane)
// only answer whole requests. See WebLimits for what clients are held to.
#include <cstdint>
#include <memory>
#include <string>

#include "server/web/WebRegistry.h"
#include "server/web/WebServerLimits.h"

namespace ostrel {

struct WebServerOptions {
  std::uint16_t port = 8080;  // 0 picks a free port, see WebServer::port()
  std::string bindAddress = "127.0.0.1";  // dotted IPv4, as for the quote port
  // Both set: HTTPS with this PEM certificate (chain) and private key.
  std::string tlsCertFile;
  std::string tlsKeyFile;
  bool verbose = false;  // one line per request on stderr: the path, never the query
  WebLimits limits;
};

class WebServer {
 public:
  explicit WebServer(WebRegistry registry);
  ~WebServer();  // stops the server
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens and serves on a thread of its own. False with the reason in *error when the
  // address is not dotted IPv4, only one of the TLS files is given, the certificate or key
  // does not load, or the port cannot be bound.
  bool start(const WebServerOptions& options, std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;
  bool tls() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel
