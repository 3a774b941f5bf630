#include "server/handlers/CompressedBodies.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBody(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes body(size);
  // Half-random bytes, so that zlib neither shrinks them to nothing nor gives up.
  for (auto& byte : body) byte = static_cast<std::uint8_t>(random() % 16);
  return body;
}

Bytes inflated(const QuoteReply& reply, std::size_t size) {
  Bytes out(size);
  uLongf length = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(out.data(), &length, reply.body->data(), static_cast<uLong>(reply.body->size())), Z_OK);
  out.resize(length);
  return out;
}

TEST(CompressedBodiesTest, ABodyMetAgainIsServedFromTheSameBytesAndInflatesToItself) {
  CompressedBodies bodies;
  const Bytes first = randomBody(50000, 1), second = randomBody(50000, 2);
  const QuoteReply a = bodies.zlib(10, 20, first);
  const QuoteReply again = bodies.zlib(30, 40, first);
  const QuoteReply b = bodies.zlib(10, 20, second);

  ASSERT_TRUE(a.body && again.body && b.body);
  EXPECT_EQ(again.body.get(), a.body.get());  // not compressed again
  EXPECT_NE(b.body.get(), a.body.get());
  EXPECT_EQ(again.encoding, kEncodingZlib);
  EXPECT_EQ(again.begin, 30u);  // the range is the request's, only the bytes are shared
  EXPECT_EQ(again.end, 40u);
  EXPECT_EQ(inflated(again, first.size()), first);
  EXPECT_EQ(inflated(b, second.size()), second);
  EXPECT_EQ(bodies.keptBodies(), 2u);

  // A body differing in its last byte only is a different body.
  Bytes changed = first;
  changed.back() ^= 1;
  EXPECT_EQ(inflated(bodies.zlib(10, 20, changed), changed.size()), changed);
}

TEST(CompressedBodiesTest, KeepsNoMoreThanItsBoundDroppingTheLeastRecentlyUsed) {
  const Bytes probe = randomBody(20000, 0);
  const std::size_t packedSize = QuoteReply::zlib(0, 0, probe, 1).body->size();
  CompressedBodies bodies(packedSize * 3 + packedSize / 2);  // room for three

  const QuoteReply kept = bodies.zlib(0, 0, randomBody(20000, 100));
  for (unsigned seed = 101; seed < 110; ++seed) {
    (void)bodies.zlib(0, 0, randomBody(20000, seed));
    (void)bodies.zlib(0, 0, randomBody(20000, 100));  // used again, so it stays
    EXPECT_LE(bodies.keptBytes(), packedSize * 3 + packedSize / 2);
  }
  EXPECT_EQ(bodies.keptBodies(), 3u);
  EXPECT_EQ(bodies.zlib(0, 0, randomBody(20000, 100)).body.get(), kept.body.get());
  EXPECT_NE(bodies.zlib(0, 0, randomBody(20000, 101)).body.get(), nullptr);  // long gone, made again

  CompressedBodies none(0);
  const Bytes body = randomBody(1000, 7);
  const QuoteReply once = none.zlib(0, 0, body);
  EXPECT_NE(none.zlib(0, 0, body).body.get(), once.body.get());
  EXPECT_EQ(none.keptBodies(), 0u);
  EXPECT_EQ(inflated(once, body.size()), body);
}

}  // namespace
}  // namespace ostrel
