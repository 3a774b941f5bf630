/*
 * Routes requests by path to stored handlers. add keeps one handler and an optional lane chooser
 * per relative path, and answer and laneOf both look the request up through find, which strips the
 * leading slash.
 */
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

void WebRegistry::add(std::string_view path, WebHandler handler, WebLaneOf laneOf) {
  routes_.insert_or_assign(std::string(path), Route{std::move(handler), std::move(laneOf)});
}

void WebRegistry::add(WebPage page, WebHandler handler, WebLaneOf laneOf) {
  add(webPath(page).path, std::move(handler), std::move(laneOf));
}

bool WebRegistry::routes(std::string_view path) const { return routes_.find(path) != routes_.end(); }

const WebRegistry::Route* WebRegistry::find(const WebRequest& request) const {
  if (request.path.empty() || request.path.front() != '/') return nullptr;
  // The map's std::less<> comparator allows lookup by string_view without a copy; for example,
  // "/login" matches the key "login".
  const auto found = routes_.find(std::string_view(request.path).substr(1));
  return found == routes_.end() ? nullptr : &found->second;
}

WebReply WebRegistry::answer(const WebRequest& request) const {
  const Route* route = find(request);
  return route ? route->handler(request) : WebReply::notFound();
}

WebLane WebRegistry::laneOf(const WebRequest& request) const {
  const Route* route = find(request);
  // A route without a lane chooser, or no route at all, goes to Pages.
  return route && route->laneOf ? route->laneOf(request) : WebLane::Pages;
}

}  // namespace ostrel
