// The quote servers a client may choose from, as "name,address" entries joined by "|";
// the client writes them to its LiveServer keys in this order.
#include "server/web/WebEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kAnyAddress = "0.0.0.0";

}  // namespace

void addServerListEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context) {
  registry.add(WebPage::ServerList, [context](const WebRequest& request) {
    const WebSettings& settings = context->settings;
    std::string address = settings.quoteServerAddress;
    if (address.empty() || address == kAnyAddress) address = request.localAddress;
    std::string body = settings.quoteServerName + "," + address;
    for (const std::string& other : settings.otherQuoteServers) body += "|" + other;
    return WebReply::text(std::move(body));
  });
}

}  // namespace ostrel
