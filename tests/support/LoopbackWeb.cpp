/*
 * Starts a web server on a free loopback port, either over a given registry or over the web-side
 * endpoints with a demo account. When setup fails it returns nothing and records a gtest failure.
 */
#include "support/LoopbackWeb.h"

#include <gtest/gtest.h>

#include "server/web/WebEndpoints.h"

namespace ostrel::testing {

std::unique_ptr<LoopbackWeb> LoopbackWeb::serve(WebRegistry registry) {
  auto web = std::make_unique<LoopbackWeb>(std::move(registry));
  WebServerOptions options;
  // Port 0 asks for a free port.
  options.port = 0;
  std::string error;
  if (!web->server_.start(options, &error)) {
    ADD_FAILURE() << "the web server does not listen: " << error;
    return nullptr;
  }
  return web;
}

std::unique_ptr<LoopbackWeb> LoopbackWeb::serveWebSide(const WebSettings& settings,
                                                       const std::function<void(WebRegistry&)>& more) {
  auto context = std::make_shared<WebContext>(settings, HashCost::Minimum);
  // The account is stored before the endpoints are installed over the same context.
  if (!context->accounts.setPassword("demo", "demo")) {
    ADD_FAILURE() << "the account demo could not be stored in " << settings.dataDir;
    return nullptr;
  }
  WebRegistry registry;
  installWebEndpoints(registry, context);
  // `more` runs after the standard endpoints are installed, so it adds its handlers to the same
  // registry.
  if (more) more(registry);
  return serve(std::move(registry));
}

}  // namespace ostrel::testing
