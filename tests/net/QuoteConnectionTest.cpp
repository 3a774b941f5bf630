// Synchronous requests and the probe over real loopback TCP.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <future>
#include <thread>

#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
namespace misbehave = testing::misbehave;

// A code for tests that only need a handler slot.
constexpr std::uint16_t kCode = REQ_DAY_BARS;

// A repeating pattern of values below 251.
std::vector<std::uint8_t> sample(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 251);
  return bytes;
}

// Builds the payload a reply is expected to produce: begin and end as 4-byte little-endian words,
// then the body.
std::vector<std::uint8_t> payload(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t value : {begin, end}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  for (std::uint8_t b : body) bytes.push_back(b);
  return bytes;
}

// Marks a target that has not been written, so tests can tell whether a request touched it.
ByteBuffer sentinel() {
  ByteBuffer b;
  const std::string text = "untouched";
  b.bytes().assign(text.begin(), text.end());
  return b;
}

class QuoteRequest : public ::testing::Test {
 protected:
  // Declared before service, and members are built in declaration order, so the port already
  // exists when service is constructed.
  LoopbackServer server;
  // No workers: these tests use only the synchronous connections.
  QuoteService service{LoopbackServer::host(), server.port(), 0};
};

TEST_F(QuoteRequest, PayloadFollowsTheEncoding) {
  const auto small = sample(100);
  const auto large = sample(3 << 20);  // many receive pieces and inflate chunks
  // Plain and zlib replies must give the same begin/end prefix plus body; encoding 2 yields the
  // raw body with no prefix. In each case the sentinel is fully replaced.
  const struct {
    const char* what;
    QuoteServer::Handler handler;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"plain", [&](const RequestHeader&) { return std::optional(QuoteReply::plain(11, 22, small)); },
       payload(11, 22, small)},
      {"zlib", [&](const RequestHeader&) { return std::optional(QuoteReply::zlib(33, 44, small)); },
       payload(33, 44, small)},
      {"large zlib", [&](const RequestHeader&) { return std::optional(QuoteReply::zlib(1, 2, large)); },
       payload(1, 2, large)},
      {"unknown encoding 2: raw body, no prefix", misbehave::withEncoding(2, small), small},
  };
  for (const auto& c : cases) {
    server.server().setHandler(kCode, c.handler);
    ByteBuffer target = sentinel();
    // Arguments are code, id, begin, end and target, as the next test checks field by field.
    ASSERT_TRUE(service.request(kCode, 0x1600000, 5, 6, target)) << c.what;
    EXPECT_EQ(target.bytes(), c.expected) << c.what;
  }
}

TEST_F(QuoteRequest, SendsTheRequestFieldsItWasGiven) {
  RequestHeader seen;
  server.server().setHandler(REQ_TICKS, [&](const RequestHeader& request) {
    seen = request;
    return std::optional(QuoteReply::plain(request.begin, request.end, {1}));
  });
  ByteBuffer target;
  // 0xFFFFFFFF checks that end travels across the full 32-bit range; the handler echoes begin and
  // end, and u32At reads them back at offsets 0 and 4.
  ASSERT_TRUE(service.request(REQ_TICKS, 0x1600000, 1700000000, 0xFFFFFFFF, target));
  EXPECT_EQ(seen.code, REQ_TICKS);
  EXPECT_EQ(seen.id, 0x1600000u);
  EXPECT_EQ(seen.begin, 1700000000u);
  EXPECT_EQ(seen.end, 0xFFFFFFFFu);
  EXPECT_EQ(target.u32At(0), 1700000000u);
  EXPECT_EQ(target.u32At(4), 0xFFFFFFFFu);
}

TEST_F(QuoteRequest, NothingNewEmptiesTheTargetAndFails) {
  // A nothing-new reply fails and empties the target, while broken replies leave the target as it
  // was.
  server.server().setHandler(kCode, [](const RequestHeader&) { return std::optional(QuoteReply::nothingNew(1, 2)); });
  ByteBuffer target = sentinel();
  EXPECT_FALSE(service.request(kCode, 0, 0, 0, target));
  EXPECT_TRUE(target.empty());
}

TEST_F(QuoteRequest, BrokenRepliesFailAndLeaveTheTargetAlone) {
  const auto body = sample(200000);
  const struct {
    const char* what;
    // Each broken reply must fail within 5 s and leave the sentinel intact; the oversized
    // announcement must be rejected without waiting for a body that never comes.
    QuoteServer::RawHandler handler;
  } cases[] = {
      {"peer closes mid-body", misbehave::closeMidBody(body, 50000)},
      {"peer closes before the body", misbehave::closeMidBody(body, 0)},
      {"peer closes mid-header",
       [](const RequestHeader&, QuoteServerConnection& c) { c.send("\0\0\0\0\0\0\0\0\0\0", 10); }},
      {"body beyond the size limit", misbehave::announceAndStall(kMaxReplyBodySize + 1)},
      {"no answer at all", [](const RequestHeader&, QuoteServerConnection&) {}},
  };
  for (const auto& c : cases) {
    server.server().setRawHandler(kCode, c.handler);
    ByteBuffer target = sentinel();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(service.request(kCode, 0, 0, 0, target)) << c.what;
    EXPECT_EQ(target.bytes(), sentinel().bytes()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.what;
  }
}

TEST_F(QuoteRequest, UnknownCodeIsClosedAndTheServerKeepsServing) {
  ByteBuffer target;
  // No handler is set for 0x7777; the server closes that request, and the next request on the same
  // service still succeeds.
  EXPECT_FALSE(service.request(0x7777, 0, 0, 0, target));
  server.server().setHandler(kCode, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {9})); });
  EXPECT_TRUE(service.request(kCode, 0, 0, 0, target));
}

TEST_F(QuoteRequest, CorruptZlibFailsAndKeepsTheRawBody) {
  const std::vector<std::uint8_t> garbage = {0x78, 0x9c, 0xff, 0xff, 0x00, 0x13, 0x37};
  server.server().setHandler(kCode, misbehave::corruptZlib(garbage));
  ByteBuffer target;
  // Inflating the body fails, and the target keeps the body exactly as received.
  EXPECT_FALSE(service.request(kCode, 0, 0, 0, target));
  EXPECT_EQ(target.bytes(), garbage);
}

TEST_F(QuoteRequest, InflatedSizeBeyondTheLimitFails) {
  // A few hundred kilobytes on the wire that would inflate past the cap.
  const std::vector<std::uint8_t> zeros(kMaxReplyBodySize + 16384, 0);
  // The reply is packed once into the capture, so it is not compressed again on each call.
  server.server().setHandler(kCode, [reply = QuoteReply::zlib(0, 0, zeros)](const RequestHeader&) {
    return std::optional(reply);
  });
  ByteBuffer target;
  EXPECT_FALSE(service.request(kCode, 0, 0, 0, target));
  EXPECT_LE(target.size(), kMaxReplyBodySize);
}

TEST_F(QuoteRequest, StopFailsAReceiveInProgressAtOnce) {
  const auto body = sample(100000);
  std::promise<void> prefixSent;
  server.server().setRawHandler(kCode, [&](const RequestHeader& r, QuoteServerConnection& c) {
    // The header announces 100000 body bytes, but only 1000 are sent before the handler waits up
    // to 20 s.
    c.sendReplyHeader({r.begin, r.end, static_cast<std::uint32_t>(body.size()), kEncodingPlain});
    c.send(body.data(), 1000);
    prefixSent.set_value();
    c.waitForStop(20s);
  });
  ByteBuffer target = sentinel();
  // The request runs on its own thread, so this thread can call stop() while it is blocked in a
  // receive.
  auto result = std::async(std::launch::async, [&] { return service.request(kCode, 0, 0, 0, target); });
  prefixSent.get_future().wait();
  std::this_thread::sleep_for(50ms);  // let the client block in its receive
  const auto stopped = std::chrono::steady_clock::now();
  service.primaryConnection().stop();
  EXPECT_FALSE(result.get());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);  // not the receive time-out of 10 s
  EXPECT_EQ(target.bytes(), sentinel().bytes());
}

TEST_F(QuoteRequest, TwoSynchronousRequestsRunInParallel) {
  // The slow handler blocks until releaseSlow is set, keeping the primary connection busy.
  std::promise<void> slowEntered;
  std::promise<void> releaseSlow;
  auto release = releaseSlow.get_future().share();
  server.server().setRawHandler(REQ_CODE_LIST, [&](const RequestHeader&, QuoteServerConnection& c) {
    slowEntered.set_value();
    release.wait();
    c.sendReplyHeader({1, 1, 1, kEncodingPlain});
    c.send("A", 1);
  });
  server.server().setHandler(REQ_QUOTE_TABLE,
                             [](const RequestHeader&) { return std::optional(QuoteReply::plain(2, 2, {'B'})); });

  ByteBuffer slowTarget;
  auto slow = std::async(std::launch::async, [&] { return service.request(REQ_CODE_LIST, 0, 0, 0, slowTarget); });
  slowEntered.get_future().wait();
  EXPECT_TRUE(service.primaryConnection().busy());

  // The primary connection is held by the slow request; this one must not wait for it.
  ByteBuffer fastTarget;
  // This request is answered while the slow one is still pending (wait_for with zero time reports
  // a timeout), so it did not queue behind the primary connection.
  EXPECT_TRUE(service.request(REQ_QUOTE_TABLE, 0, 0, 0, fastTarget));
  EXPECT_EQ(fastTarget.bytes(), payload(2, 2, {'B'}));
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);

  releaseSlow.set_value();
  EXPECT_TRUE(slow.get());
  EXPECT_EQ(slowTarget.bytes(), payload(1, 1, {'A'}));
}

TEST(QuoteProbe, MeasuresOnlyAWellFormedProbeReply) {
  LoopbackServer server;
  ASSERT_TRUE(server.started());
  // The default probe reply must give a round-trip time from 0 up to, but not including, 5000.
  const int rtt = QuoteService::probeServer(LoopbackServer::host(), server.port());
  EXPECT_GE(rtt, 0);
  EXPECT_LT(rtt, 5000);

  // Bodies of 0, 1023 and 1025 bytes all give -1, and so does a 1024-byte body cut off at 512.
  for (std::uint32_t length : {0u, 1023u, 1025u}) {
    server.server().setHandler(REQ_SERVER_PROBE, [length](const RequestHeader&) {
      return std::optional(QuoteReply::plain(0, 0, std::vector<std::uint8_t>(length)));
    });
    EXPECT_EQ(QuoteService::probeServer(LoopbackServer::host(), server.port()), -1) << length;
  }
  server.server().setRawHandler(REQ_SERVER_PROBE, misbehave::closeMidBody(std::vector<std::uint8_t>(1024), 512));
  EXPECT_EQ(QuoteService::probeServer(LoopbackServer::host(), server.port()), -1);

  // An unparsable host and a port whose server has stopped both give -1.
  EXPECT_EQ(QuoteService::probeServer("not an address", server.port()), -1);
  // The port is saved before stop() so the probe still targets it.
  const std::uint16_t closedPort = server.port();
  server.server().stop();
  EXPECT_EQ(QuoteService::probeServer(LoopbackServer::host(), closedPort), -1);
}

}  // namespace
}  // namespace ostrel
