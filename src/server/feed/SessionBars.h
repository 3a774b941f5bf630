#pragma once
// The five-minute bars of a day made from its ticks: a bar holds the trades timed after
// the previous bar's end up to its own (the first bar also the opening auction's match),
// a bar without trades carries the last price with no volume. Bars before the first trade
// are left out.
#include <cstdint>
#include <vector>

#include "market/Records.h"

namespace ostrel {

// Index 0..47 of the bar a trade at t belongs to; day is the market-local midnight.
int fiveMinuteBarIndex(std::int64_t day, std::int64_t t);
// The time a bar is stamped with: the end of its five minutes.
std::int64_t fiveMinuteBarTime(std::int64_t day, int index);

// Ticks of one day in time order with cumulative volume and amount; only the bars whose
// end is at or before upTo.
std::vector<KBar> fiveMinuteBarsOfTicks(std::int64_t day, const std::vector<TickRecord>& ticks, std::int64_t upTo);

}  // namespace ostrel
