/*
 * Checks conversion in both directions between the server's wire records and the in-memory float
 * records. Wire records carry prices in integer thousandths and quantities as unsigned integers.
 * Also checks bounds-checked record reads and building stock info from code-list entries.
 */
#include "market/Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ostrel {
namespace {

TEST(Records, WireToMemoryConversions) {
  // 12345 thousandths become 12.345, and 0xFFFFFFFF as an unsigned volume reads as about 4.29e9,
  // not -1.
  WireBar wire{1337011200, 12345, 13000, 12000, 12500, 0xFFFFFFFFu, 7};
  KBar bar = toKBar(wire);
  EXPECT_EQ(bar.time, 1337011200);
  EXPECT_FLOAT_EQ(bar.open, 12.345f);
  EXPECT_FLOAT_EQ(bar.close, 12.5f);
  // Unsigned volumes stay positive.
  EXPECT_GT(bar.volume, 4.29e9f);
  EXPECT_FLOAT_EQ(bar.amount, 7.0f);

  WireQuoteSnapshot q{};
  q.id = 0x600000;
  q.last = 9990;
  q.bidPrice[0] = 9980;
  q.askVolume[4] = 0x80000000u;
  QuoteSnapshot m = toQuoteSnapshot(q);
  EXPECT_EQ(m.id, 0x600000u);
  EXPECT_FLOAT_EQ(m.last, 9.99f);
  EXPECT_FLOAT_EQ(m.bidPrice[0], 9.98f);
  EXPECT_FLOAT_EQ(m.askVolume[4], 2147483648.0f);

  TickRecord tick = toTickRecord(WireTickRecord{5, 1000, 2, 3, 990, 4, 1010, 6});
  EXPECT_FLOAT_EQ(tick.last, 1.0f);
  EXPECT_FLOAT_EQ(tick.askPrice, 1.01f);
  QuoteTableRow row = toQuoteTableRow(WireQuoteTableRow{1, 2, 3000, 4, 5, 2000, 2100, 3100, 1900});
  EXPECT_FLOAT_EQ(row.last, 3.0f);
  EXPECT_FLOAT_EQ(row.previousClose, 2.0f);
  EXPECT_FLOAT_EQ(row.low, 1.9f);
}

// Memory to wire and back gives the same values for every record the server sends; the
// edges of the unsigned range are clamped rather than wrapped.
TEST(Records, MemoryToWireRoundTrips) {
  // 4294967040 is the largest float below 2^32, so it survives as an exact unsigned quantity.
  const KBar bar{1337011200, 12.345f, 13.0f, 12.0f, 12.5f, 4294967040.0f, 7.0f};
  const KBar back = toKBar(toWire(bar));
  EXPECT_EQ(std::memcmp(&back, &bar, sizeof bar), 0);

  QuoteSnapshot q{};
  q.time = 5;
  q.id = 0x1399001;
  q.last = 9.99f;
  q.bidPrice[0] = 9.98f;
  q.askVolume[4] = 2147483648.0f;
  const QuoteSnapshot qBack = toQuoteSnapshot(toWire(q));
  EXPECT_EQ(std::memcmp(&qBack, &q, sizeof q), 0);

  const TickRecord tick{5, 1.0f, 2, 3, 0.99f, 4, 1.01f, 6};
  const TickRecord tickBack = toTickRecord(toWire(tick));
  EXPECT_EQ(std::memcmp(&tickBack, &tick, sizeof tick), 0);
  const QuoteTableRow row{1, 2, 3.0f, 4, 5, 2.0f, 2.1f, 3.1f, 1.9f};
  const QuoteTableRow rowBack = toQuoteTableRow(toWire(row));
  EXPECT_EQ(std::memcmp(&rowBack, &row, sizeof row), 0);

  struct Case {
    float value;
    std::uint32_t price, quantity;
  };
  // Prices round to the nearest thousandth and quantities to the nearest whole unit: 99.5 becomes
  // 100 and 0.0006 becomes 0. Negatives clamp to 0, and 5e9 clamps to 0xFFFFFFFF.
  const Case cases[] = {{0.0f, 0, 0},          {-1.5f, 0, 0},       {0.0004f, 0, 0}, {0.0006f, 1, 0},
                        {12.3456f, 12346, 12}, {99.5f, 99500, 100}, {5e9f, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    EXPECT_EQ(priceToWire(c.value), c.price) << c.value;
    EXPECT_EQ(quantityToWire(c.value), c.quantity) << c.value;
  }
}

// A KBar is 28 bytes (an int32 and six floats). Read from offset 2 it ends exactly at byte 30,
// while offset 3 or 40 would run past the buffer.
TEST(Records, ReadRecordNeverReadsPastTheEnd) {
  std::vector<std::uint8_t> bytes(30, 0);
  EXPECT_TRUE(readRecord<KBar>(bytes.data(), bytes.size(), 2));
  EXPECT_FALSE(readRecord<KBar>(bytes.data(), bytes.size(), 3));
  EXPECT_FALSE(readRecord<KBar>(bytes.data(), bytes.size(), 40));
}

TEST(Records, StockInfoFromCodeListEntry) {
  CodeListEntry full{0x600000, {'\xC6', '\xD6', '\xB7', '\xA2', '\xD2', '\xF8', '\xD0', '\xD0', '\xA3', '\xC1'}};
  EXPECT_EQ(codeListName(full).size(), 10u);  // no terminator: at most 10 bytes

  // The name stops at the first NUL, so "x" is ignored, and its blanks are trimmed to "AB".
  CodeListEntry padded{0x1399001, {' ', 'A', 'B', ' ', '\0', 'x'}};
  // Blanks are removed from the initials function's result as well, turning " a b AB" into "abAB".
  // With no function the initials are empty.
  StockInfo info = makeStockInfo(padded, [](const std::string& name) { return std::string(" a b ") + name; });
  EXPECT_EQ(info.name, "AB");
  EXPECT_EQ(info.code, "399001");
  EXPECT_EQ(info.marketLetters, kLettersSZ);
  EXPECT_TRUE(info.index);
  EXPECT_EQ(info.initials, "abAB");
  EXPECT_EQ(makeStockInfo(padded).initials, "");
}

}  // namespace
}  // namespace ostrel
