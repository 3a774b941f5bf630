#pragma once
// What the web server holds its clients to. Request heads and bodies are read on the
// server's event loop, never by a worker, so a client that sends slowly or not at all
// costs one open socket until its deadline and holds up nobody; only a whole request goes
// to a worker.
#include <chrono>
#include <cstddef>

#include "server/web/RequestHead.h"

namespace ostrel {

struct WebLimits {
  std::size_t threads = 8;  // workers answering pages and heartbeats
  // Workers answering logins (0: one per core, at most 16, as many as password checks run
  // side by side), and the logins that may wait for one (one more is answered 503).
  std::size_t loginThreads = 0;
  std::size_t maxWaitingLogins = 64;
  std::size_t maxConnections = 1024;           // held at once; one more gets 503
  std::size_t maxConnectionsPerAddress = 32;   // from one source address; one more gets 503
  std::size_t keepAliveRequests = 100;
  // A request's line and fields must arrive within this time of the connect (for a later
  // request on the connection, of its first byte), the whole request within requestTimeout.
  std::chrono::milliseconds headTimeout{2000};
  std::chrono::milliseconds keepAliveTimeout{5000};  // idle time between requests
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds replyTimeout{60000};  // a whole reply
  RequestHeadLimits head;
};

}  // namespace ostrel
