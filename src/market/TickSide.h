#pragma once
// Which side started the trade of a tick: a price above the tick before it is a buy, a
// price below it a sell. A trade at an unchanged price is settled by the quotes, and the
// tick lists settle it differently from the big-trade rule, so the caller names its rule.
#include "market/Records.h"

namespace ostrel {

enum class TickSide { Buy, Sell };

enum class UnchangedPriceRule {
  OwnBidAtPrice,   // a buy when the tick's own bid-1 is at least its price (the B and S of the tick lists)
  AboveFormerAsk,  // a buy when the price is above the previous tick's ask-1 (big trades)
};

TickSide classifyTick(const TickRecord& previous, const TickRecord& tick, UnchangedPriceRule rule);

}  // namespace ostrel
