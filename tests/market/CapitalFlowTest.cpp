#include "market/CapitalFlow.h"

#include <gtest/gtest.h>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

const std::int64_t kDay = marketMidnight(2012, 5, 24);
std::int32_t at(int hour, int minute, int second = 0) {
  return static_cast<std::int32_t>(kDay + hour * 3600 + minute * 60 + second);
}

// Ticks with cumulative volume (lots) and amount (thousands of yuan) built from trades.
struct TickTape {
  std::vector<TickRecord> ticks;
  float volume = 0, amount = 0;
  TickTape& trade(std::int32_t time, float price, float lots, float thousands, float ask = 0) {
    volume += lots;
    amount += thousands;
    ticks.push_back({time, price, volume, amount, price - 0.01f, 100, ask > 0 ? ask : price + 0.01f, 100});
    return *this;
  }
};

TEST(CapitalFlow, FewerThanTwoTicksGiveEmptyResults) {
  TickTape tape;
  tape.trade(at(9, 31), 10, 100, 100);
  EXPECT_TRUE(buildCapitalSeries(tape.ticks).empty());
  EXPECT_TRUE(buildBigTradeSeries(tape.ticks).empty());
  EXPECT_TRUE(buildTradeCountSeries(tape.ticks).empty());
  EXPECT_EQ(buildOrderSizeStats(tape.ticks).totalVolume(kBuySide), 0);
}

TEST(CapitalFlow, EqualPriceTicksCountNowhere) {
  TickTape tape;
  tape.trade(at(9, 30, 5), 10, 100, 100).trade(at(9, 30, 9), 10, 800, 800).trade(at(9, 31, 1), 10, 1, 1);
  CapitalSeries capital = buildCapitalSeries(tape.ticks);
  ASSERT_EQ(capital.size(), 1u);
  for (float v : capital[0]) EXPECT_EQ(v, 0);
  OrderSizeStats stats = buildOrderSizeStats(tape.ticks);
  EXPECT_EQ(stats.totalVolume(kBuySide) + stats.totalVolume(kSellSide), 0);
  // The trades still count as trades.
  EXPECT_EQ(buildTradeCountSeries(tape.ticks), (TradeCountSeries{1, 1}));
}

// Borders of the classes: the capital series has three, the order statistics four.
TEST(CapitalFlow, TradeSizeBorders) {
  struct Case {
    float thousands;
    int capitalInflowIndex;
    OrderClass orderClass;
  };
  const Case cases[] = {
      {99.999f, kSmallIn, kSmallOrders},   {100, kMediumIn, kMediumOrders},
      {499.9f, kMediumIn, kMediumOrders},  {500, kLargeIn, kLargeOrders},
      {999.9f, kLargeIn, kLargeOrders},    {1000, kLargeIn, kHugeOrders},
  };
  for (const Case& c : cases) {
    TickTape tape;
    tape.trade(at(9, 30), 10, 10, 10).trade(at(9, 30, 30), 10.01f, 10, c.thousands).trade(at(9, 31), 10.01f, 0, 0);
    CapitalSeries capital = buildCapitalSeries(tape.ticks);
    ASSERT_EQ(capital.size(), 1u) << c.thousands;
    const float yuan = c.thousands * 1000.0f;
    for (int k = kSmallIn; k < kCapitalFields; k += 3) {
      EXPECT_EQ(capital[0][k], k == c.capitalInflowIndex ? yuan : 0) << c.thousands << " field " << k;
      EXPECT_EQ(capital[0][k + 2], k == c.capitalInflowIndex ? yuan : 0) << c.thousands << " net " << k;
    }
    EXPECT_EQ(capital[0][kTotalIn], yuan);
    OrderSizeStats stats = buildOrderSizeStats(tape.ticks);
    EXPECT_EQ(stats.sides[kBuySide][c.orderClass].amount, yuan) << c.thousands;
    EXPECT_EQ(stats.sides[kBuySide][c.orderClass].volume, 10) << c.thousands;
  }
}

TEST(CapitalFlow, OutflowsSubtractFromTheNets) {
  TickTape tape;
  tape.trade(at(9, 30), 10, 10, 10)
      .trade(at(9, 30, 10), 10.1f, 10, 50)   // small inflow 50000
      .trade(at(9, 30, 20), 10.0f, 10, 600)  // large outflow 600000
      .trade(at(9, 31, 5), 9.9f, 10, 200)    // medium outflow in the next minute
      .trade(at(9, 32), 9.9f, 0, 0);
  CapitalSeries capital = buildCapitalSeries(tape.ticks);
  ASSERT_EQ(capital.size(), 2u);
  EXPECT_EQ(capital[0][kTotalIn], 50000);
  EXPECT_EQ(capital[0][kTotalOut], 600000);
  EXPECT_EQ(capital[0][kTotalNet], -550000);
  EXPECT_EQ(capital[0][kLargeNet], -600000);
  EXPECT_EQ(capital[0][kSmallNet], 50000);
  // Running totals: the second record carries the first minute's too.
  EXPECT_EQ(capital[1][kTotalOut], 800000);
  EXPECT_EQ(capital[1][kMediumOut], 200000);
  EXPECT_EQ(capital[1][kMediumNet], -200000);
}

TEST(CapitalFlow, TheMinuteInProgressHasNoRecordAndSkippedMinutesRepeatTheTotals) {
  TickTape tape;
  tape.trade(at(9, 25), 10, 100, 1000);  // the auction match counts into slot 0
  tape.trade(at(9, 30, 20), 10.1f, 10, 101);
  tape.trade(at(9, 33, 0), 10.2f, 10, 102);  // slots 1 and 2 without trades
  tape.trade(at(10, 5, 30), 10.3f, 10, 103);
  CapitalSeries capital = buildCapitalSeries(tape.ticks);
  // Ticks ending at 10:05:30 are in slot 35, which is still running: records for slots 0..34.
  ASSERT_EQ(capital.size(), 35u);
  EXPECT_EQ(capital[0][kTotalIn], 101000);
  EXPECT_EQ(capital[1], capital[0]);
  EXPECT_EQ(capital[2], capital[0]);
  EXPECT_EQ(capital[3][kTotalIn], 101000 + 102000);
  EXPECT_EQ(capital[34][kTotalIn], 101000 + 102000);
  EXPECT_EQ(buildTradeCountSeries(tape.ticks).size(), 36u);  // the running count is appended
}

TEST(CapitalFlow, BigTradesByAmountOrVolumeAndTheirSide) {
  TickTape tape;
  tape.trade(at(9, 30), 10, 10, 10, 10.05f);
  tape.trade(at(9, 30, 5), 10.1f, 250, 250);            // 250 thousand and 250 lots: not big
  tape.trade(at(9, 30, 9), 10.1f, 700, 250);            // 700 lots: big; equal price above no ask: sell
  tape.trade(at(9, 30, 15), 10.2f, 20, 300, 10.15f);    // 300 thousand: big, price up: buy
  tape.trade(at(9, 31, 2), 10.2f, 600, 600, 10.3f);     // equal price, above the previous ask 10.15: buy
  tape.trade(at(9, 31, 8), 10.2f, 600, 600);            // equal price, not above the ask 10.3: sell
  tape.trade(at(9, 32, 1), 10.0f, 1000, 1000);          // down: sell, minute in progress, buy 0: dropped
  BigTradeSeries big = buildBigTradeSeries(tape.ticks);
  ASSERT_EQ(big.size(), 2u);
  EXPECT_EQ(big[0], (BigTradeMinute{20, 700}));
  EXPECT_EQ(big[1], (BigTradeMinute{600, 600}));
  tape.trade(at(9, 32, 30), 10.1f, 600, 600);           // a buy in the running minute keeps it
  big = buildBigTradeSeries(tape.ticks);
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[2], (BigTradeMinute{600, 1000}));
}

TEST(CapitalFlow, OrderStatisticsBySide) {
  TickTape tape;
  tape.trade(at(9, 30), 10, 10, 10).trade(at(9, 30, 3), 10.1f, 200, 2000).trade(at(9, 30, 6), 10.0f, 5, 50);
  OrderSizeStats stats = buildOrderSizeStats(tape.ticks);
  EXPECT_EQ(stats.sides[kBuySide][kHugeOrders].volume, 200);
  EXPECT_EQ(stats.sides[kSellSide][kSmallOrders].volume, 5);
  EXPECT_EQ(stats.sides[kSellSide][kSmallOrders].amount, 50000);
  EXPECT_EQ(stats.totalVolume(kBuySide), 200);
}

}  // namespace
}  // namespace ostrel
