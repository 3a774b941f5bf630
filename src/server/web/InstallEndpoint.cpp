// The first-run notice: a client sends it once per installation and ignores the reply.
#include "server/web/WebEndpoints.h"

namespace ostrel {

void addInstallEndpoint(WebRegistry& registry, std::shared_ptr<WebContext>) {
  registry.add(WebPage::InstallNotice, [](const WebRequest&) { return WebReply::text("OK"); });
}

}  // namespace ostrel
