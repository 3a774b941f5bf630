#pragma once
// A web server of the reference server on a free loopback port, answering from a registry
// the test fills: its own handlers, or the web side with the account demo/demo.
#include <functional>
#include <memory>
#include <string>

#include "server/web/WebContext.h"
#include "server/web/WebRegistry.h"
#include "server/web/WebServer.h"

namespace ostrel::testing {

class LoopbackWeb {
 public:
  // Serves `registry`; nothing, with the reason added as a test failure, when it cannot
  // listen.
  static std::unique_ptr<LoopbackWeb> serve(WebRegistry registry);
  // Serves the web side over `settings` (login, heartbeat, server list and the rest) with
  // the account demo/demo, stored at the quickest hash cost so that logins take no time,
  // and whatever `more` adds; nothing, with the reason as a test failure, when the account
  // cannot be stored or the server cannot listen.
  static std::unique_ptr<LoopbackWeb> serveWebSide(const WebSettings& settings,
                                                    const std::function<void(WebRegistry&)>& more = {});

  explicit LoopbackWeb(WebRegistry registry) : server_(std::move(registry)) {}
  std::uint16_t port() const { return server_.port(); }
  // "http://127.0.0.1:<port>/", what the client takes as its web address.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

 private:
  WebServer server_;
};

}  // namespace ostrel::testing
