#include "market/TickSide.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A move of the price decides alone; at an unchanged price the tick lists ask the tick's own
// bid-1 and the big-trade rule the previous tick's ask-1, which can answer differently.
TEST(TickSide, PriceMovesDecideAndUnchangedPricesGoByTheRule) {
  struct Case {
    const char* name;
    float previousLast, previousAsk, last, bid;
    TickSide lists, bigTrades;
  };
  const Case cases[] = {
      {"up", 10.00f, 10.05f, 10.01f, 9.00f, TickSide::Buy, TickSide::Buy},
      {"down", 10.01f, 9.00f, 10.00f, 10.02f, TickSide::Sell, TickSide::Sell},
      {"bid at the price, ask above it", 10.00f, 10.01f, 10.00f, 10.00f, TickSide::Buy, TickSide::Sell},
      {"bid below, the former ask below", 10.00f, 9.99f, 10.00f, 9.99f, TickSide::Sell, TickSide::Buy},
      {"bid below, ask above", 10.00f, 10.01f, 10.00f, 9.99f, TickSide::Sell, TickSide::Sell},
      {"bid above, the former ask below", 10.00f, 9.99f, 10.00f, 10.01f, TickSide::Buy, TickSide::Buy},
      {"the price at the former ask", 10.00f, 10.00f, 10.00f, 9.99f, TickSide::Sell, TickSide::Sell},
  };
  for (const Case& c : cases) {
    const TickRecord previous{0, c.previousLast, 100, 1000, c.previousLast - 0.01f, 5, c.previousAsk, 5};
    const TickRecord tick{3, c.last, 200, 2000, c.bid, 5, c.last + 0.01f, 5};
    EXPECT_EQ(classifyTick(previous, tick, UnchangedPriceRule::OwnBidAtPrice), c.lists) << c.name;
    EXPECT_EQ(classifyTick(previous, tick, UnchangedPriceRule::AboveFormerAsk), c.bigTrades) << c.name;
  }
}

}  // namespace
}  // namespace ostrel
