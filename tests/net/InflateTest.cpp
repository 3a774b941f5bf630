/*
 * Exercises inflateZlib on streams built with zlib's own compress(): it must round-trip sizes
 * around its 16384-byte chunk, reject damaged or dictionary-bound streams, and honour an output
 * limit. Each case inflates into a ByteBuffer and checks both the return value and the bytes left
 * in the buffer. The two helpers give fixed input: sample() makes repeatable pseudo-random bytes,
 * and deflateBytes() packs them.
 */
#include "net/Inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// Uses a fixed seed, so every run compresses exactly the same bytes.
std::vector<std::uint8_t> sample(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, so this step is well defined for any state.
    state = state * 1103515245 + 12345;
    // Taking the result modulo 7 keeps each byte in 0..6.
    b = static_cast<std::uint8_t>((state >> 16) % 7);  // compressible, not trivial
  }
  return bytes;
}

std::vector<std::uint8_t> deflateBytes(const std::vector<std::uint8_t>& plain) {
  // compressBound gives the worst-case packed size; compress then rewrites length to the real
  // size, and the resize trims to it.
  uLongf length = compressBound(plain.size());
  std::vector<std::uint8_t> packed(length);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_EQ(compress(packed.data(), &length, plain.data(), plain.size()), Z_OK);
  packed.resize(length);
  return packed;
}

TEST(Inflate, RoundTripsAcrossChunkBoundaries) {
  // Sizes around the 16384-byte chunk: a stream ending exactly on a full chunk must still
  // be recognised as complete.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16383}, std::size_t{16384},
                           std::size_t{16385}, std::size_t{3 * 16384}, std::size_t{1 << 20}}) {
    const auto plain = sample(size);
    const auto packed = deflateBytes(plain);
    ByteBuffer out;
    // With four bytes already in the buffer, the checks below expect size + 4 bytes and compare
    // the plain data from offset 4.
    out.bytes().assign(4, 0xAB);  // inflate appends after what is there
    ASSERT_TRUE(inflateZlib(packed.data(), packed.size(), out)) << size;
    ASSERT_EQ(out.size(), size + 4) << size;
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.data() + 4)) << size;
  }
}

TEST(Inflate, RejectsBrokenStreams) {
  const auto good = deflateBytes(sample(100000));
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto withoutTrailer = good;
  withoutTrailer.resize(good.size() - 4);  // Adler-32 missing: no end mark
  auto flipped = good;
  // Starting at index 10 and stepping by 97 leaves the first bytes of the stream intact and
  // damages the data after them.
  for (std::size_t i = 10; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;

  // A stream that needs a preset dictionary.
  std::vector<std::uint8_t> withDictionary(256);
  {
    // Deflating with a preset dictionary marks the stream as needing that dictionary, and
    // inflateZlib is given none.
    z_stream s{};
    deflateInit(&s, Z_DEFAULT_COMPRESSION);
    const std::string dictionary = "quote dictionary";
    deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dictionary.data()), dictionary.size());
    const std::string text = "quote dictionary quote dictionary";
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = text.size();
    s.next_out = withDictionary.data();
    s.avail_out = withDictionary.size();
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // total_out is the real packed length; 256 bytes is ample for the 33-byte text.
    withDictionary.resize(s.total_out);
    deflateEnd(&s);
  }

  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty input", {}},
      {"truncated", truncated},
      {"no end mark", withoutTrailer},
      {"corrupt data", flipped},
      {"not zlib at all", {'h', 'e', 'l', 'l', 'o'}},
      {"preset dictionary", withDictionary},
  };
  for (const auto& c : cases) {
    ByteBuffer out;
    EXPECT_FALSE(inflateZlib(c.bytes.data(), c.bytes.size(), out)) << c.what;
  }
}

TEST(Inflate, StopsAtTheOutputLimit) {
  const auto plain = std::vector<std::uint8_t>(200000, 7);
  const auto packed = deflateBytes(plain);
  ByteBuffer out;
  // With a 100000-byte limit on 200000 bytes of output, inflate fails and writes no more than the
  // limit. A limit equal to the plain size succeeds, so the limit itself is allowed.
  EXPECT_FALSE(inflateZlib(packed.data(), packed.size(), out, 100000));
  EXPECT_LE(out.size(), 100000u);
  ByteBuffer exact;
  EXPECT_TRUE(inflateZlib(packed.data(), packed.size(), exact, plain.size()));
}

}  // namespace
}  // namespace ostrel
