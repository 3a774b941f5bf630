// The reference quote server as a raw TCP client sees it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/RequestCodes.h"
#include "net/Socket.h"
#include "support/LoopbackServer.h"
#include "support/RawClient.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Both the send and the receive time-out are 5000 ms. A failed connect is recorded without
// stopping the test, and the handle is still returned.
SocketHandle connectTo(std::uint16_t port) {
  SocketHandle s(::socket(AF_INET, SOCK_STREAM, 0));
  setSocketTimeouts(s.get(), 5000);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = *parseIpv4("127.0.0.1");
  EXPECT_EQ(::connect(s.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer), 0);
  return s;
}

// Everything the server sends until it closes (or the 5 s time-out).
std::vector<std::uint8_t> readToEnd(int fd) {
  std::vector<std::uint8_t> all;
  std::uint8_t chunk[65536];
  for (;;) {
    // recv returns 0 when the server closes the connection and a negative value on an error or
    // time-out; either ends the loop. An empty result therefore means the server sent nothing
    // before closing, or nothing within the time-out.
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    all.insert(all.end(), chunk, chunk + n);
  }
  return all;
}

// Opens one connection per request and reads until the server closes it, so the result is the
// entire reply to that single request.
std::vector<std::uint8_t> exchange(std::uint16_t port, const std::vector<std::uint8_t>& request) {
  SocketHandle s = connectTo(port);
  sendAll(s.get(), request.data(), request.size(), request.size() + 1);
  return readToEnd(s.get());
}

// Builds only the encoded request header, with no body; the fields the caller leaves out are zero.
std::vector<std::uint8_t> requestBytes(std::uint16_t code, std::uint32_t id = 0, std::uint32_t begin = 0,
                                       std::uint32_t end = 0) {
  const auto bytes = encodeRequestHeader({code, id, begin, end});
  return {bytes.begin(), bytes.end()};
}

ReplyHeader replyOf(const std::vector<std::uint8_t>& reply) {
  // Throws instead of reading past the end, so an empty or truncated reply fails the test through
  // the exception.
  if (reply.size() < kReplyHeaderSize) throw std::runtime_error("short reply");
  std::uint8_t bytes[kReplyHeaderSize];
  std::copy_n(reply.begin(), kReplyHeaderSize, bytes);
  return decodeReplyHeader(bytes);
}

TEST(QuoteServer, AnswersWithTheReplyFraming) {
  LoopbackServer server;
  ASSERT_TRUE(server.started());
  ASSERT_NE(server.port(), 0);
  const std::vector<std::uint8_t> body = {5, 6, 7, 8, 9};
  // Request id 1 gets a plain reply that echoes begin and end+1. Any other id gets a zlib reply
  // whose begin and end are fixed at 3 and 4.
  server.server().setHandler(REQ_DAY_BARS, [&](const RequestHeader& r) {
    return std::optional(r.id == 1 ? QuoteReply::plain(r.begin, r.end + 1, body) : QuoteReply::zlib(3, 4, body));
  });
  server.server().setHandler(REQ_TICKS, [](const RequestHeader&) { return std::optional(QuoteReply::nothingNew(7, 8)); });

  auto reply = exchange(server.port(), requestBytes(REQ_DAY_BARS, 1, 100, 200));
  ReplyHeader header = replyOf(reply);
  EXPECT_EQ(header.begin, 100u);
  // With the request (1, 100, 200), the reply header carries begin 100 and end 201, the value the
  // handler added one to.
  EXPECT_EQ(header.end, 201u);
  EXPECT_EQ(header.encoding, kEncodingPlain);
  ASSERT_EQ(header.bodyLength, body.size());
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + kReplyHeaderSize, reply.end()), body);

  reply = exchange(server.port(), requestBytes(REQ_DAY_BARS, 2));
  header = replyOf(reply);
  EXPECT_EQ(header.encoding, kEncodingZlib);
  // The compressed body must be exactly bodyLength bytes, with nothing after it.
  ASSERT_EQ(reply.size(), kReplyHeaderSize + header.bodyLength);
  // 64 bytes is more than enough room for the five-byte body once inflated; uncompress reports the
  // real length, which the resize applies.
  std::vector<std::uint8_t> inflated(64);
  uLongf length = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &length, reply.data() + kReplyHeaderSize, header.bodyLength), Z_OK);
  inflated.resize(length);
  EXPECT_EQ(inflated, body);

  reply = exchange(server.port(), requestBytes(REQ_TICKS));
  ASSERT_EQ(reply.size(), kReplyHeaderSize);  // nothing new: a header with body length 0
  EXPECT_EQ(replyOf(reply).bodyLength, 0u);
  EXPECT_EQ(replyOf(reply).begin, 7u);

  // No handler is set for REQ_SERVER_PROBE, yet it is answered with a body of kProbeBodySize
  // bytes.
  reply = exchange(server.port(), requestBytes(REQ_SERVER_PROBE));
  ASSERT_EQ(replyOf(reply).bodyLength, kProbeBodySize);
  EXPECT_EQ(reply.size(), kReplyHeaderSize + kProbeBodySize);
}

TEST(QuoteServer, ClosesBadRequestsCleanlyAndKeepsServing) {
  LoopbackServer server;
  // This handler serves as the check after each bad case: a one-byte body shows that the server
  // still answers.
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });
  server.server().setHandler(REQ_F10, [](const RequestHeader&) -> std::optional<QuoteReply> {
    throw std::runtime_error("handler fault");
  });
  server.server().setHandler(REQ_BLOCKS, [](const RequestHeader&) { return std::optional<QuoteReply>(); });

  // The cases cover an unknown code, a header of three bytes, no bytes at all, a handler that
  // throws and a handler that returns no reply. The server must close each one without sending any
  // bytes.
  const struct {
    const char* what;
    std::vector<std::uint8_t> request;
  } cases[] = {
      {"unknown code", requestBytes(0x7777)},
      {"short header", {1, 2, 3}},
      {"no header at all", {}},
      {"handler throws", requestBytes(REQ_F10)},
      {"handler declines", requestBytes(REQ_BLOCKS)},
  };
  for (const auto& c : cases) {
    SocketHandle s = connectTo(server.port());
    sendAll(s.get(), c.request.data(), c.request.size(), 1024);
    ::shutdown(s.get(), SHUT_WR);  // the server sees the end of a short header
    EXPECT_TRUE(readToEnd(s.get()).empty()) << c.what;
    // A new connection after each case must still be served, so no bad request stops the server.
    EXPECT_EQ(replyOf(exchange(server.port(), requestBytes(REQ_FINANCE))).bodyLength, 1u) << c.what;
  }
}

TEST(QuoteServer, SilentClientsDoNotHoldUpOthers) {
  LoopbackServer server;
  server.server().setHandler(REQ_QUOTE_TABLE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });
  std::vector<SocketHandle> silent;
  // Five connections stay open without completing a request, each taking up a connection on the
  // server.
  for (int i = 0; i < 5; ++i) silent.push_back(connectTo(server.port()));
  // Half a header, then nothing.
  sendAll(silent[0].get(), "\0\0\0\0\0\0\0", 7, 7);

  std::vector<std::future<std::vector<std::uint8_t>>> replies;
  for (int i = 0; i < 16; ++i) {
    // Sixteen clients at once, each on its own connection, while the silent ones stay open.
    replies.push_back(std::async(std::launch::async, [&] { return exchange(server.port(), requestBytes(REQ_QUOTE_TABLE)); }));
  }
  // Each reply is exactly the header plus the handler's one-byte body.
  for (auto& reply : replies) EXPECT_EQ(reply.get().size(), kReplyHeaderSize + 1);

  // Stopping does not wait for the silent clients' time-outs (10 s).
  const auto started = std::chrono::steady_clock::now();
  // stop runs with the silent connections still open, and must return well within their time-outs.
  server.server().stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(server.server().running());
}

TEST(QuoteServer, StopEndsRawHandlersThatWait) {
  LoopbackServer server;
  std::promise<void> entered;
  // The promise tells the test that the raw handler is running. waitForStop must report true,
  // meaning it returned because of stop and not after its 60 s limit.
  server.server().setRawHandler(REQ_TICKS, [&](const RequestHeader&, QuoteServerConnection& c) {
    entered.set_value();
    EXPECT_TRUE(c.waitForStop(60s));
  });
  SocketHandle client = connectTo(server.port());
  const auto request = requestBytes(REQ_TICKS);
  sendAll(client.get(), request.data(), request.size(), 1024);
  // stop is called only once the handler is known to be waiting inside the connection.
  entered.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  server.server().stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);  // not the handler's 60 s
  // The raw handler wrote nothing, so the client sees the connection close with no bytes.
  EXPECT_TRUE(readToEnd(client.get()).empty());
}

// Polls until the condition holds or ten seconds pass.
template <class Condition>
bool eventually(Condition condition) {
  // 1000 tries 10 ms apart come to about 10 s, followed by one last check of the condition.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

TEST(QuoteServer, DropsClientsThatDoNotFinishTheirRequestInTime) {
  LoopbackServer server;
  QuoteServerLimits limits;
  // The deadline covers the whole request, not each receive.
  limits.requestTimeout = 300ms;
  server.server().setLimits(limits);
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });
  const auto request = requestBytes(REQ_FINANCE);
  // Silent, and trickling a whole request a byte at a time over 800 ms: a per-receive
  // time-out would let the trickler through.
  for (const auto pause : {0ms, 50ms}) {
    SocketHandle s = connectTo(server.port());
    std::thread trickle([&] {
      // With a pause of 0 ms the loop body never runs, so that client sends nothing. With 50 ms it
      // sends one byte per pause until the request is complete or a send fails.
      for (std::size_t i = 0; pause > 0ms && i < request.size(); ++i) {
        // A failed send means the server has already closed the connection. MSG_NOSIGNAL turns
        // that into an error return rather than a SIGPIPE.
        if (::send(s.get(), &request[i], 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(pause);
      }
    });
    const auto started = std::chrono::steady_clock::now();
    // The client must be dropped with no reply, and well within 2 s, even though the trickler
    // would complete its request in time for a per-receive time-out.
    EXPECT_TRUE(readToEnd(s.get()).empty()) << pause.count();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << pause.count();
    // Joined after the read, so the thread never uses s once it is closed at the end of the
    // iteration.
    trickle.join();
  }
  // After both drops the server still answers a complete request.
  EXPECT_EQ(replyOf(exchange(server.port(), request)).bodyLength, 1u);
}

TEST(QuoteServer, ClosesConnectionsOverTheCapAndServesAgainBelowIt) {
  LoopbackServer server;
  QuoteServerLimits limits;
  limits.maxConnections = 2;
  server.server().setLimits(limits);
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });
  std::vector<SocketHandle> held;
  for (int i = 0; i < 2; ++i) held.push_back(connectTo(server.port()));
  // Accepting happens on the server's side, so the count is polled until both held connections
  // have been taken.
  ASSERT_TRUE(eventually([&] { return server.server().acceptedConnections() == 2; }));

  // A third connection over the cap of 2 is closed with no reply and counted as refused.
  EXPECT_TRUE(exchange(server.port(), requestBytes(REQ_FINANCE)).empty());
  EXPECT_EQ(server.server().refusedConnections(), 1u);

  held.pop_back();  // its thread ends, freeing a place
  // Polled because the place is freed only when the closed connection's thread ends.
  EXPECT_TRUE(eventually([&] { return exchange(server.port(), requestBytes(REQ_FINANCE)).size() == kReplyHeaderSize + 1; }));
}

// One host that opens more connections than the whole server holds and sends nothing gets
// its share only; a client from another address is served all the while.
TEST(QuoteServer, AFloodFromOneAddressLeavesRoomForOthers) {
  LoopbackServer server;
  QuoteServerLimits limits;
  limits.maxConnections = 8;
  limits.maxConnectionsPerAddress = 4;
  // With a 60 s request time-out the silent flood connections keep their places for the whole
  // test.
  limits.requestTimeout = 60s;  // the flood stays for the whole test
  server.server().setLimits(limits);
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });
  std::vector<int> flood;
  for (int i = 0; i < 12; ++i) flood.push_back(testing::connectFrom(server.port(), "127.0.0.2"));
  // Polled until the server has decided on all twelve connections.
  ASSERT_TRUE(eventually([&] { return server.server().acceptedConnections() + server.server().refusedConnections() == 12; }));
  // Exactly four are kept, the per-address share, and the other eight are refused. That leaves
  // four of the eight places for other addresses.
  EXPECT_EQ(server.server().acceptedConnections(), 4u);
  const auto request = requestBytes(REQ_FINANCE);
  for (int i = 0; i < 3; ++i) {
    const std::string reply =
        testing::exchangeFrom(server.port(), "127.0.0.1", std::string(request.begin(), request.end()));
    EXPECT_EQ(reply.size(), kReplyHeaderSize + 1) << i;
  }
  // connectFrom returns plain descriptors, so they are closed by hand.
  for (int fd : flood) ::close(fd);
}

TEST(QuoteServer, AClientThatDoesNotTakeItsReplyLosesItsPlaceAtTheReplyDeadline) {
  LoopbackServer server;
  QuoteServerLimits limits;
  limits.maxConnections = 1;
  limits.replyTimeout = 300ms;
  server.server().setLimits(limits);
  // Far more than the socket buffers of both ends hold.
  const auto big = std::make_shared<const std::vector<std::uint8_t>>(24u << 20, 7);
  server.server().setHandler(REQ_DAY_BARS, [&](const RequestHeader&) {
    return std::optional(QuoteReply::encoded(kEncodingPlain, 0, 0, big));
  });
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {1})); });

  // The only place (maxConnections is 1) goes to a client that asks for the large reply and never
  // reads it.
  SocketHandle idle = connectTo(server.port());
  const auto request = requestBytes(REQ_DAY_BARS);
  sendAll(idle.get(), request.data(), request.size(), request.size());
  ASSERT_TRUE(eventually([&] { return server.server().acceptedConnections() == 1; }));
  const auto started = std::chrono::steady_clock::now();
  // The finance request can only be served once the idle client has lost the single place at the
  // 300 ms reply deadline.
  EXPECT_TRUE(eventually([&] { return exchange(server.port(), requestBytes(REQ_FINANCE)).size() == kReplyHeaderSize + 1; }));
  // started is taken only after the idle connection was accepted, so the lower bound is set below
  // the 300 ms deadline.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  // The idle client finds the reply cut short: fewer bytes than the full body arrive before the
  // connection closes.
  EXPECT_LT(readToEnd(idle.get()).size(), big->size());
}

}  // namespace
}  // namespace ostrel
