#pragma once
// cpp-httplib servers (HTTP and HTTPS) that hold connections to limits: a fixed number of
// serving threads, a cap on the connections held at once (a connection over it gets "503"
// and is closed without being read), a deadline for each request and reply, so that a
// client sending nothing, or a byte now and then, is dropped instead of holding a thread,
// and request heads checked before they are served (431 over their size or field count).
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/web/RequestHead.h"

namespace httplib {
class Server;
}

namespace ostrel {

struct WebLimits {
  // Connections served at once. A login hashes with Argon2id (64 MiB each), so this also
  // bounds the memory logins take.
  std::size_t threads = 8;
  std::size_t maxConnections = 256;  // served plus waiting for a thread
  std::size_t keepAliveRequests = 100;
  std::chrono::milliseconds keepAliveTimeout{5000};  // idle time between requests
  std::chrono::milliseconds requestTimeout{10000};   // a whole request, line to body
  std::chrono::milliseconds replyTimeout{60000};     // a whole reply
  RequestHeadLimits head;
};

// After binding: the library's own accept queue (5) would drop the SYNs of a burst of
// logins, so it is widened to the system's maximum. Call before listening starts.
void widenAcceptQueue(httplib::Server& server);

// A plain HTTP server under the limits.
std::unique_ptr<httplib::Server> makeLimitedHttpServer(const WebLimits& limits);
// An HTTPS server under the limits, or null when the certificate or key does not load.
std::unique_ptr<httplib::Server> makeLimitedHttpsServer(const WebLimits& limits, const std::string& certFile,
                                                        const std::string& keyFile);

}  // namespace ostrel
