/*
 * Checks the packed stock id. The market sits in the bits above the six-character code, and the
 * code is stored as hexadecimal digits so it reads back as text. Also checks market letters, index
 * detection and parsing of codes typed by users.
 */
#include "market/StockId.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Indexes are recognised per market: on SH the 1A and 1B codes and 000300, on SZ the 399 codes.
TEST(StockId, CodesMarketsAndLetters) {
  struct Case {
    Market market;
    const char* code;
    StockId id;
    const char* letters;
    bool index;
  };
  const Case cases[] = {
      {Market::SH, "600000", 0x600000, "SH", false},
      {Market::SH, "1A0001", 0x1A0001, "SH", true},
      {Market::SH, "000300", 0x000300, "SH", true},
      {Market::SH, "1B0007", 0x1B0007, "SH", true},
      {Market::SZ, "399001", 0x1399001, "SZ", true},
      {Market::SZ, "000001", 0x1000001, "SZ", false},
      {Market::SZ, "300750", 0x1300750, "SZ", false},
      {Market::SB, "000001", 0x2000001, "SB", false},
  };
  for (const auto& c : cases) {
    auto id = makeStockId(c.market, c.code);
    ASSERT_TRUE(id) << c.code;
    EXPECT_EQ(*id, c.id) << c.code;
    EXPECT_EQ(codeText(*id), c.code);
    EXPECT_EQ(marketLettersText(*id), c.letters);
    EXPECT_EQ(marketOf(*id), c.market);
    EXPECT_EQ(isIndex(*id), c.index) << c.code;
  }
  EXPECT_EQ(marketLetters(0x600000), 0x4853);
  EXPECT_EQ(marketLetters(0x1000001), 0x5A53);
  EXPECT_EQ(marketLetters(0x2000001), 0x4253);
  EXPECT_EQ(marketFromLetters(0x5A53), Market::SZ);
  EXPECT_FALSE(marketFromLetters(0x1234));
}

// A code needs exactly six characters with no blanks, and a letter such as G is refused.
TEST(StockId, RejectsMalformedCodes) {
  for (const char* bad : {"", "60000", "6000000", "60000G", "60 000"}) {
    EXPECT_FALSE(makeStockId(Market::SH, bad)) << bad;
  }
}

// A market prefix is matched in either case. Without one the market follows from the code, so
// 000001 and 399001 go to SZ while 600000 and 1A0001 go to SH. An unknown prefix or a short code
// gives nothing.
TEST(StockId, ParsesWhatUsersType) {
  EXPECT_EQ(parseStockCode("600000"), 0x600000u);
  EXPECT_EQ(parseStockCode("SH600000"), 0x600000u);
  EXPECT_EQ(parseStockCode("sz000001"), 0x1000001u);
  EXPECT_EQ(parseStockCode("000001"), 0x1000001u);
  EXPECT_EQ(parseStockCode("1A0001"), 0x1A0001u);
  EXPECT_EQ(parseStockCode("399001"), 0x1399001u);
  EXPECT_FALSE(parseStockCode("XX600000"));
  EXPECT_FALSE(parseStockCode("6000"));
}

}  // namespace
}  // namespace ostrel
