#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ostrel {
namespace {

// Byte order is fixed by the formats, whatever the host: least significant byte first.
TEST(LittleEndian, NumbersReadAndWriteLeastSignificantByteFirst) {
  std::vector<std::uint8_t> out;
  appendLE<std::uint16_t>(out, 0x4853);  // "SH" as stored
  appendLE<std::int32_t>(out, -1);
  appendLE(out, 12.5f);
  appendLE<std::uint64_t>(out, 0x0102030405060708ull);
  const std::vector<std::uint8_t> expected{0x53, 0x48, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x48, 0x41,
                                           0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(readLE<std::uint16_t>(out, 0), 0x4853);
  EXPECT_EQ(readLE<std::int32_t>(out, 2), -1);
  EXPECT_EQ(readLE<std::uint32_t>(out, 2), 0xFFFFFFFFu);  // unsigned stays positive
  EXPECT_EQ(readLE<float>(out, 6), 12.5f);
  EXPECT_EQ(readLE<std::uint64_t>(out, 10), 0x0102030405060708ull);
}

// A read or write that would reach past the end does nothing, however large the offset.
TEST(LittleEndian, ReachingPastTheEndGivesNothing) {
  std::array<std::uint8_t, 6> bytes{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(readLE<std::uint32_t>(bytes, 2), 0x06050403u);
  for (std::size_t offset : {std::size_t{3}, std::size_t{6}, std::size_t{7}, SIZE_MAX - 1, SIZE_MAX})
    EXPECT_FALSE(readLE<std::uint32_t>(bytes, offset)) << offset;
  EXPECT_FALSE(readLE<std::uint8_t>(ByteSpan{}, 0));
  EXPECT_FALSE(writeLE<std::uint32_t>(bytes, 3, 0xAABBCCDD));
  EXPECT_FALSE(writeLE<std::uint16_t>(bytes, SIZE_MAX, 1));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(writeLE<std::uint16_t>(bytes, 4, 0x0A0B));
  EXPECT_EQ(bytes[4], 0x0B);
  EXPECT_EQ(bytes[5], 0x0A);
}

#pragma pack(push, 1)
struct Packed {
  std::int32_t time;
  std::uint16_t letters;
  float price;
};
#pragma pack(pop)

TEST(LittleEndian, PackedRecordsAndTheSequentialReader) {
  std::vector<std::uint8_t> out;
  appendLE<std::uint32_t>(out, 2);
  const std::vector<Packed> records{{7, 0x5A53, 1.5f}, {8, 0x4853, 2.5f}};
  appendRecords(out, std::span<const Packed>(records));
  out.push_back(0xEE);  // a short tail, as a truncated write leaves
  ASSERT_EQ(out.size(), 4 + 2 * sizeof(Packed) + 1);

  ByteReader in(out);
  EXPECT_EQ(in.next<std::uint32_t>(), 2u);
  auto first = in.nextRecord<Packed>();
  auto second = in.nextRecord<Packed>();
  ASSERT_TRUE(first && second);
  // Packed fields are copied out before comparing: a reference to one may be misaligned.
  const std::uint16_t letters = first->letters;
  const std::int32_t time = second->time;
  const float price = second->price;
  EXPECT_EQ(letters, 0x5A53);
  EXPECT_EQ(time, 8);
  EXPECT_EQ(price, 2.5f);
  EXPECT_FALSE(in.nextRecord<Packed>());  // the tail stays unread
  EXPECT_FALSE(in.next<std::uint16_t>());
  EXPECT_EQ(in.remaining(), 1u);
  EXPECT_EQ(in.next<std::uint8_t>(), 0xEE);
  EXPECT_FALSE(in.nextBytes(1));
  EXPECT_FALSE(readRecord<Packed>(out.data(), out.size(), out.size() - sizeof(Packed) + 1));
}

}  // namespace
}  // namespace ostrel
