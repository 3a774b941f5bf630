#pragma once
// A quote server on an ephemeral loopback port inside the test process, plus raw
// handlers that misbehave on purpose.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "server/quote/QuoteServer.h"

namespace ostrel::testing {

class LoopbackServer {
 public:
  LoopbackServer() { started_ = server_.start(0, host()); }
  ~LoopbackServer() { server_.stop(); }

  bool started() const { return started_; }
  QuoteServer& server() { return server_; }
  static const char* host() { return "127.0.0.1"; }
  std::uint16_t port() const { return server_.port(); }

 private:
  QuoteServer server_;
  bool started_ = false;
};

namespace misbehave {

// Announces bodyLength bytes but sends only the first `sent` of body, then closes.
inline QuoteServer::RawHandler closeMidBody(std::vector<std::uint8_t> body, std::size_t sent,
                                            std::uint8_t encoding = kEncodingPlain) {
  return [body = std::move(body), sent, encoding](const RequestHeader& request, QuoteServerConnection& c) {
    c.sendReplyHeader({request.begin, request.end, static_cast<std::uint32_t>(body.size()), encoding});
    c.send(body.data(), std::min(sent, body.size()));
  };
}

// Announces a body length and then waits, sending nothing more, until the server stops
// or the time runs out.
inline QuoteServer::RawHandler announceAndStall(std::uint32_t bodyLength,
                                                std::chrono::milliseconds stall = std::chrono::seconds(30)) {
  return [bodyLength, stall](const RequestHeader& request, QuoteServerConnection& c) {
    c.sendReplyHeader({request.begin, request.end, bodyLength, kEncodingPlain});
    c.waitForStop(stall);
  };
}

// Sends nothing at all for a while, then closes.
inline QuoteServer::RawHandler stall(std::chrono::milliseconds duration) {
  return [duration](const RequestHeader&, QuoteServerConnection& c) { c.waitForStop(duration); };
}

// Sends `prefix` bytes of the body, waits, then sends the rest: a body that is still
// arriving when the client is told to stop.
inline QuoteServer::RawHandler slowBody(std::vector<std::uint8_t> body, std::size_t prefix,
                                        std::chrono::milliseconds pause) {
  return [body = std::move(body), prefix, pause](const RequestHeader& request, QuoteServerConnection& c) {
    c.sendReplyHeader({request.begin, request.end, static_cast<std::uint32_t>(body.size()), kEncodingPlain});
    const std::size_t first = std::min(prefix, body.size());
    if (!c.send(body.data(), first)) return;
    if (c.waitForStop(pause)) return;
    c.send(body.data() + first, body.size() - first);
  };
}

// A reply whose encoding byte says zlib but whose body is not a valid zlib stream.
inline QuoteServer::Handler corruptZlib(std::vector<std::uint8_t> garbage = {0x78, 0x9c, 0xff, 0xff, 0x00, 0x13,
                                                                             0x37, 0x42, 0x99, 0x01}) {
  auto body = std::make_shared<const std::vector<std::uint8_t>>(std::move(garbage));
  return [body](const RequestHeader& request) {
    return std::optional(QuoteReply::encoded(kEncodingZlib, request.begin, request.end, body));
  };
}

// A reply with an encoding byte the client does not know (2): the body goes on raw.
inline QuoteServer::Handler withEncoding(std::uint8_t encoding, std::vector<std::uint8_t> body) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(body));
  return [encoding, shared](const RequestHeader& request) {
    return std::optional(QuoteReply::encoded(encoding, request.begin, request.end, shared));
  };
}

}  // namespace misbehave
}  // namespace ostrel::testing
