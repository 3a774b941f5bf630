#pragma once
// The traded history of one stock: daily bars driven by a market factor, its industry and
// its own clustered volatility, limited to the daily price limits, with the ex-rights
// events applied to the traded prices; intraday detail for the most recent days.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/Records.h"
#include "server/demo/IntradayModel.h"
#include "server/demo/StockUniverse.h"

namespace ostrel::demo {

inline constexpr int kRecentDays = 20;  // days with five-minute bars; the last is the session

// The common drivers of all stocks, one value per trading day.
struct MarketFactors {
  std::vector<double> market;                 // daily market return
  std::vector<std::vector<double>> industry;  // per industry, daily return
  std::vector<double> activity;               // volume multiplier of the day
};

MarketFactors makeMarketFactors(std::size_t dayCount, std::uint64_t seed);

struct SeriesHistory {
  std::vector<KBar> daily;
  std::vector<double> reference;  // per day: the price its change and limits are measured from
  std::vector<double> weight;     // per day: float market value at the reference price
  std::vector<ExRightsRecord> events;
  std::vector<KBar> min5;                     // the recent days, 48 bars each
  std::vector<IntradayPoints> recentMinutes;  // the recent days before the session
  IntradayPoints session;                     // the session on the 3-second grid
  std::vector<TickRecord> ticks;
  QuoteSnapshot snapshot{};
};

SeriesHistory generateStock(const StockProfile& stock, const std::vector<std::int64_t>& days,
                            const MarketFactors& factors, std::uint64_t seed);

// The price before an event and the reference price of its ex-date.
double exRightsReference(double previousClose, const ExRightsRecord& event, double tick);

}  // namespace ostrel::demo
