#pragma once
// Every endpoint of the web service, one handler file each; installWebEndpoints adds them
// all. A new endpoint is a new file with its add function, one line in the list below and
// one in installWebEndpoints.
#include <memory>

#include "server/web/WebContext.h"
#include "server/web/WebRegistry.h"

namespace ostrel {

// WebPage::Login and WebPage::Heartbeat, one path: the login (id, u, p) and the heartbeat (t).
void addLoginEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context);
// WebPage::ServerList: the quote servers, ours first.
void addServerListEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context);
// WebPage::InstallNotice: the first-run notice.
void addInstallEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context);

void installWebEndpoints(WebRegistry& registry, std::shared_ptr<WebContext> context);

}  // namespace ostrel
