/*
 * Registers the login, server-list and install endpoints on one registry, all sharing one context.
 */
#include "server/web/WebEndpoints.h"

namespace ostrel {

void installWebEndpoints(WebRegistry& registry, std::shared_ptr<WebContext> context) {
  addLoginEndpoint(registry, context);
  addServerListEndpoint(registry, context);
  addInstallEndpoint(registry, context);
}

}  // namespace ostrel
