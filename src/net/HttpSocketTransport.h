#pragma once
// The own HTTP/1.1 client on plain sockets: one GET or form POST exchange with
// "Connection: close".
#include <optional>
#include <string>

#include "net/ByteBuffer.h"
#include "net/HttpHostCache.h"
#include "net/HttpTransport.h"
#include "net/HttpUrl.h"

namespace ostrel {

struct HttpExchange {
  HttpOutcome outcome;
  // Set when the answer is a redirect to follow: the absolute address it names.
  std::optional<std::string> redirectTo;
};

// The request bytes sent for url, the form body included (exposed for tests and traces of
// the wire).
std::string buildRequestBytes(const HttpUrl& url, const HttpRequest& request);

// Sends one request for url and, when the status is 200, reads the whole body into target
// (appending). A redirect that is followed comes back in redirectTo with the body unread.
HttpExchange socketExchange(const HttpUrl& url, const HttpRequest& request, HttpHostCache& hosts,
                            ByteBuffer& target);

}  // namespace ostrel
