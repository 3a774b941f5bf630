/*
 * Decides the side of one tick from its price against the previous tick, and uses the quotes only
 * when the price is unchanged.
 */
#include "market/TickSide.h"

namespace ostrel {

TickSide classifyTick(const TickRecord& previous, const TickRecord& tick, UnchangedPriceRule rule) {
  if (tick.last > previous.last) return TickSide::Buy;
  if (tick.last != previous.last) return TickSide::Sell;
  const bool buy = rule == UnchangedPriceRule::OwnBidAtPrice ? tick.bidPrice >= tick.last : tick.last > previous.askPrice;
  return buy ? TickSide::Buy : TickSide::Sell;
}

}  // namespace ostrel
