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

void WebRegistry::add(const std::string& path, WebHandler handler) { handlers_[path] = std::move(handler); }

WebReply WebRegistry::answer(const WebRequest& request) const {
  if (request.path.empty() || request.path.front() != '/') return WebReply::notFound();
  const auto found = handlers_.find(request.path.substr(1));
  if (found == handlers_.end()) return WebReply::notFound();
  return found->second(request);
}

}  // namespace ostrel
