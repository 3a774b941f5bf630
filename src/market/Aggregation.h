#pragma once
// Building the derived periods: 10-, 15-, 30- and 60-minute bars from five-minute bars,
// weekly, monthly, quarterly and yearly bars from daily bars.
#include <vector>

#include "market/MarketTypes.h"
#include "market/Records.h"

namespace ostrel {

// The base kind a derived kind is built from (Min5 or Day); the kind itself for a base kind.
SeriesKind baseKindOf(SeriesKind kind);
bool isDerivedKind(SeriesKind kind);

// Splits the base bars into runs of equal group key and combines each run into one bar:
// time and close of its last bar, open of its first, extreme high and low, summed volume
// and amount. Minute kinds skip bars timed 0 or earlier.
std::vector<KBar> aggregateBars(const std::vector<KBar>& base, SeriesKind derivedKind);

}  // namespace ostrel
