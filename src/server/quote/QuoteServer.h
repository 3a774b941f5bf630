#pragma once
// The reference quote server: every TCP connection carries one 16-byte request, answered
// by the handler registered for its request code. Connections are served independently;
// an unknown code or a malformed header closes the connection without an answer.
//
// A request is the fixed 16-byte header and nothing more, so no client can make the server
// read or hold more than that. Each connection has one thread; the limits below bound
// their number and how long a client may take to ask and to take its reply.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/QuoteProtocol.h"

namespace ostrel {

// What a handler answers. A null or empty body is sent as "nothing new" (body length 0).
struct QuoteReply {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint8_t encoding = kEncodingPlain;
  std::shared_ptr<const std::vector<std::uint8_t>> body;

  static QuoteReply nothingNew(std::uint32_t begin = 0, std::uint32_t end = 0);
  static QuoteReply plain(std::uint32_t begin, std::uint32_t end, std::vector<std::uint8_t> body);
  // Compresses body into a zlib stream (encoding 1) at zlib's level: -1 its default, 1
  // the fastest, 9 the smallest. Any level inflates the same way.
  static QuoteReply zlib(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint8_t>& body,
                         int level = -1);
  // A body already in its wire form for the given encoding byte; shared, not copied, so a
  // prepared body can be served many times.
  static QuoteReply encoded(std::uint8_t encoding, std::uint32_t begin, std::uint32_t end,
                            std::shared_ptr<const std::vector<std::uint8_t>> body);
};

// One accepted connection as a raw handler sees it: the handler writes the reply bytes
// itself (tests use this to misbehave on purpose). The server closes the connection when
// the handler returns.
class QuoteServerConnection {
 public:
  virtual ~QuoteServerConnection() = default;
  // Sends every byte or returns false.
  virtual bool send(const void* data, std::size_t size) = 0;
  bool sendReplyHeader(const ReplyHeader& header);
  // Waits up to the given time; returns true at once when the server is stopping.
  virtual bool waitForStop(std::chrono::milliseconds timeout) = 0;
};

struct QuoteServerLimits {
  // Connections served at once, and at once from one source address. One more is
  // accepted and closed at once without an answer, which the client sees as a failed
  // request; so one host that opens and holds many cannot shut out the others.
  std::size_t maxConnections = 512;
  std::size_t maxConnectionsPerAddress = 64;
  // The whole request header must arrive within this time of the connect; a client that
  // sends nothing, or trickles it, is dropped. Sixteen bytes need no longer.
  std::chrono::milliseconds requestTimeout{2000};
  // The whole reply must be taken by the client within this time of the request.
  std::chrono::milliseconds replyTimeout{60000};
};

class QuoteServer {
 public:
  // Called concurrently from the connection threads. Returning nothing closes the
  // connection without an answer.
  using Handler = std::function<std::optional<QuoteReply>(const RequestHeader&)>;
  using RawHandler = std::function<void(const RequestHeader&, QuoteServerConnection&)>;

  QuoteServer();
  ~QuoteServer();  // stops the server
  QuoteServer(const QuoteServer&) = delete;
  QuoteServer& operator=(const QuoteServer&) = delete;

  // Registering replaces any handler of the code. REQ_SERVER_PROBE is answered with a
  // 1024-byte body unless a handler of its own is set.
  void setHandler(std::uint16_t code, Handler handler);
  void setRawHandler(std::uint16_t code, RawHandler handler);
  void removeHandler(std::uint16_t code);

  // One line per request on stderr: code, id, begin, end and what was answered.
  void setVerbose(bool verbose);
  // Takes effect for connections accepted from now on.
  void setLimits(const QuoteServerLimits& limits);

  // Listens on the dotted IPv4 address and port (0 picks a free port, see port()).
  bool start(std::uint16_t port, const std::string& bindAddress = "127.0.0.1");
  // Closes the listener and every open connection, then waits for their threads.
  void stop();
  bool running() const;
  std::uint16_t port() const;

  // Connections accepted since start (handy for tests that count exchanges), and those
  // refused for being over a limit.
  std::size_t acceptedConnections() const;
  std::size_t refusedConnections() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel
