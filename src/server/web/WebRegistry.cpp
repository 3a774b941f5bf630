#include "server/web/WebRegistry.h"

namespace ostrel {

std::string WebRequest::param(const std::string& name) const {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

WebReply WebReply::text(std::string body) {
  WebReply reply;
  reply.body = std::move(body);
  return reply;
}

WebReply WebReply::notFound() {
  WebReply reply;
  reply.status = 404;
  reply.body = "not found";
  return reply;
}

void WebRegistry::add(std::string_view path, WebHandler handler) {
  handlers_.insert_or_assign(std::string(path), std::move(handler));
}

void WebRegistry::add(WebPage page, WebHandler handler) { add(webPath(page).path, std::move(handler)); }

bool WebRegistry::routes(std::string_view path) const { return handlers_.find(path) != handlers_.end(); }

WebReply WebRegistry::answer(const WebRequest& request) const {
  if (request.path.empty() || request.path.front() != '/') return WebReply::notFound();
  const auto found = handlers_.find(std::string_view(request.path).substr(1));
  if (found == handlers_.end()) return WebReply::notFound();
  return found->second(request);
}

}  // namespace ostrel
