#pragma once
// The verdict of the trend diagnosis: a few sentences (UTF-8) on the stock's recent bars.
// Type 1 (形态) reads the moving averages and the price against them, type 2 (短线) the
// KDJ state and the volume against its 5-day average, type 3 (技术) the MACD state with
// the averages' trend.
#include <optional>
#include <string>

#include "server/analysis/MarketSnapshot.h"

namespace ostrel {

// Nothing for an unknown type or a stock with fewer bars than the slowest average.
std::optional<std::string> trendVerdict(int type, const MarketStock& stock);

}  // namespace ostrel
