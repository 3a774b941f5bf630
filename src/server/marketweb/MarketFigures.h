#pragma once
// Figures of the served market that the web pages show: the daily money flow of a stock
// estimated from its bars (the part of a day's amount traded on the way up from the low
// counts as inflow, the rest as outflow), changes, amplitudes and the control index.
#include <optional>
#include <string>
#include <vector>

#include "server/analysis/MarketSnapshot.h"

namespace ostrel {

struct FlowDay {
  std::int32_t time = 0;
  float close = 0, change = 0;  // change in percent against the close before
  double amount = 0;            // thousands of yuan
  double inflow = 0, outflow = 0;
  double net() const { return inflow - outflow; }
};

// The stock's daily bars with the session's day appended from its quote row (when traded).
std::vector<KBar> barsWithToday(const MarketStock& stock);
// The money flow of the last `days` days, oldest first.
std::vector<FlowDay> flowDays(const MarketStock& stock, int days);

// The session's change in percent; nothing without a traded quote.
std::optional<float> changePercent(const MarketStock& stock);

// The stock of a query's market number and code, or of its decimal StockId; nullptr when
// the text is not a stock of the market.
const MarketStock* stockByMarketCode(const MarketSnapshot& market, const std::string& m, const std::string& c);
const MarketStock* stockById(const MarketSnapshot& market, const std::string& id);

std::string nameOf(const MarketStock& stock);  // UTF-8
std::string fixed(double value, int decimals);
std::string tenThousands(double thousands);    // thousands of yuan as 万元 with two decimals
std::string dateText(std::int32_t time);       // YYYY-MM-DD

}  // namespace ostrel
