#include "market/IntervalStats.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kFirst = 1704153600;

// Three days before a ten-for-ten bonus issue halves the price on the fourth; the last day
// does not trade.
const std::vector<KBar> kBars = {
    {kFirst + 0 * kDay, 10.0f, 10.5f, 9.8f, 10.2f, 100, 102},
    {kFirst + 1 * kDay, 10.2f, 10.8f, 10.1f, 10.6f, 200, 210},
    {kFirst + 2 * kDay, 10.6f, 10.7f, 10.0f, 10.1f, 150, 153},
    {kFirst + 3 * kDay, 5.1f, 5.3f, 5.0f, 5.2f, 400, 208},
    {kFirst + 4 * kDay, 5.2f, 5.2f, 4.9f, 5.0f, 300, 150},
    {kFirst + 5 * kDay, 5.0f, 5.0f, 5.0f, 5.0f, 0, 0},
};

TEST(IntervalStatsTest, FiguresOfRangesMeasuredFromTheCloseBeforeThem) {
  struct Case {
    int first, last;
    int bars;
    double reference, high, low, close, changePercent, amplitudePercent, volume, amount, average, turnover;
    int up, down;
  };
  const Case cases[] = {
      // The oldest bar has no close before it: its own open.
      {0, 1, 2, 10.0, 10.8, 9.8, 10.6, 6.0, 10.0, 300, 312, 10.4, 0.3, 2, 0},
      // Across the ex-rights day, as traded: the halving counts as a fall.
      {2, 4, 3, 10.6, 10.7, 4.9, 5.0, -52.830189, 54.716981, 850, 511, 6.011765, 0.85, 0, 3},
      {4, 2, 3, 10.6, 10.7, 4.9, 5.0, -52.830189, 54.716981, 850, 511, 6.011765, 0.85, 0, 3},
      // An unchanged day without trades: neither up nor down, no average price.
      {5, 5, 1, 5.0, 5.0, 5.0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-3, 1, 2, 10.0, 10.8, 9.8, 10.6, 6.0, 10.0, 300, 312, 10.4, 0.3, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last);
    const auto s = intervalStats(kBars, c.first, c.last, 1000);
    ASSERT_TRUE(s);
    const int first = std::max(std::min(c.first, c.last), 0);
    EXPECT_EQ(s->firstTime, kBars[first].time);
    EXPECT_EQ(s->barCount, c.bars);
    EXPECT_FLOAT_EQ(s->open, kBars[first].open);
    EXPECT_NEAR(s->reference, c.reference, 1e-5);
    EXPECT_NEAR(s->high, c.high, 1e-5);
    EXPECT_NEAR(s->low, c.low, 1e-5);
    EXPECT_NEAR(s->close, c.close, 1e-5);
    EXPECT_NEAR(s->change, c.close - c.reference, 1e-5);
    EXPECT_NEAR(s->changePercent, c.changePercent, 1e-4);
    EXPECT_NEAR(s->amplitudePercent, c.amplitudePercent, 1e-4);
    EXPECT_DOUBLE_EQ(s->volume, c.volume);
    EXPECT_DOUBLE_EQ(s->amount, c.amount);
    EXPECT_NEAR(s->averagePrice, c.average, 1e-5);
    ASSERT_TRUE(s->turnoverPercent);
    EXPECT_NEAR(*s->turnoverPercent, c.turnover, 1e-9);
    EXPECT_EQ(s->upBars, c.up);
    EXPECT_EQ(s->downBars, c.down);
  }
  EXPECT_FALSE(intervalStats(kBars, 7, 9, 1000));
  EXPECT_FALSE(intervalStats({}, 0, 0, 1000));
  EXPECT_FALSE(intervalStats(kBars, 0, 1, 0)->turnoverPercent) << "no share count, no turnover";
}

}  // namespace
}  // namespace ostrel
