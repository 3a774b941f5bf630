/*
 * Checks the market display formatters against fixed strings: quantities switch to ten-thousand
 * and hundred-million units above strict thresholds, prices print a chosen number of decimals, and
 * period numbers map to names and series kinds.
 */
#include "market/Format.h"

#include <gtest/gtest.h>

#include "market/MarketTypes.h"

namespace ostrel {
namespace {

TEST(Format, QuantityThresholdsAndForms) {
  struct Case {
    double value;
    const char* zeroText;
    const char* expected;
  };
  // Only values above 10000 take 万, so 10000 stays whole while 10000.5 becomes 1.00万; 100000000 is
  // not above the 亿 threshold and prints as 10000.00万.
  const Case cases[] = {
      {0, "-", "-"},
      {0, nullptr, "0"},
      {12000, nullptr, "1.20万"},
      {10000, nullptr, "10000"},  // thresholds are strict
      {10000.5, nullptr, "1.00万"},
      {100000000, nullptr, "10000.00万"},
      {250000000, nullptr, "2.50亿"},
      {12.5, nullptr, "12.50"},
      {12, nullptr, "12"},
      {-12.5, nullptr, "-12"},   // a negative fraction always prints whole
      {-50000, nullptr, "-50000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatQuantity(c.value, c.zeroText), c.expected) << c.value;
}

TEST(Format, PriceDecimals) {
  EXPECT_EQ(formatPrice(12.3456, 0), "12");
  EXPECT_EQ(formatPrice(12.3456, 1), "12.3");
  EXPECT_EQ(formatPrice(12.3456, 2), "12.35");
  EXPECT_EQ(formatPrice(12.3456, 3), "12.346");
  EXPECT_EQ(formatPrice(12.3456, 6), "12.345600");
  // Nine decimals and a negative count both fall back to two.
  EXPECT_EQ(formatPrice(12.3456, 9), "12.35");
  EXPECT_EQ(formatPrice(12.3456, -1), "12.35");
}

TEST(Format, PeriodNamesAndKinds) {
  EXPECT_EQ(periodName(1), "五分钟线");
  EXPECT_EQ(periodName(6), "日线");
  EXPECT_EQ(periodName(10), "年线");
  EXPECT_EQ(periodName(0), "未知");
  EXPECT_EQ(periodName(11), "未知");
  EXPECT_EQ(seriesKindOfPeriod(5), SeriesKind::Min60);
  EXPECT_EQ(seriesKindOfPeriod(7), SeriesKind::Week);
  EXPECT_EQ(seriesKindOfPeriod(42), SeriesKind::Day);
}

}  // namespace
}  // namespace ostrel
