#pragma once
// The web side's endpoints: one handler per path below the service's base address. A
// handler sees the request as plain values and answers with a status and a body, so it
// can be tested without a socket; the WebServer puts the registry on the network.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/WebPaths.h"

namespace ostrel {

struct WebRequest {
  std::string path;  // as requested, starting with "/"
  std::multimap<std::string, std::string> params;  // the query, percent-decoded
  std::string remoteAddress;
  // The address the client reached this server at (useful when listening on 0.0.0.0).
  std::string localAddress;

  bool has(const std::string& name) const { return params.count(name) != 0; }
  // The first value of the parameter, or empty.
  std::string param(const std::string& name) const;
};

struct WebReply {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;

  static WebReply text(std::string body);
  static WebReply notFound();
};

// Called concurrently from the server's worker threads.
using WebHandler = std::function<WebReply(const WebRequest&)>;

// Which workers answer a request: logins hash a password (tens of MiB and a noticeable
// time each), so they wait in a small queue of their own and never hold up pages and
// heartbeats.
enum class WebLane { Pages, Logins };
using WebLaneOf = std::function<WebLane(const WebRequest&)>;

class WebRegistry {
 public:
  // The path is relative to the base address, without its leading "/", the way the web
  // path table writes it. Adding a path again replaces its handler. Without laneOf its
  // requests go to WebLane::Pages.
  void add(std::string_view path, WebHandler handler, WebLaneOf laneOf = {});
  // The page's path in the web path table.
  void add(WebPage page, WebHandler handler, WebLaneOf laneOf = {});

  // Whether a handler answers the path (relative, as for add).
  bool routes(std::string_view path) const;
  // The handler's reply, or 404 for a path nobody registered.
  WebReply answer(const WebRequest& request) const;
  WebLane laneOf(const WebRequest& request) const;

 private:
  struct Route {
    WebHandler handler;
    WebLaneOf laneOf;
  };
  const Route* find(const WebRequest& request) const;

  std::map<std::string, Route, std::less<>> routes_;
};

}  // namespace ostrel
