#pragma once
// The web answers computed from the market the server serves: the ranking lists, the
// control rankings, the technical and long/short stock pools and the trend diagnosis.
// They share one MarketAnalysis, which keeps the current market snapshot and the pools
// and renews them when the data directory, the clock or the formula set move.
#include <memory>
#include <string>

#include "server/analysis/MarketSnapshot.h"
#include "server/analysis/TechnicalPools.h"
#include "server/web/WebRegistry.h"

namespace ostrel {

struct MarketAnalysis {
  MarketAnalysis(const std::string& dataDir, ServerClock clock, const std::string& formulaDir)
      : snapshots(dataDir, std::move(clock)), pools(formulaDir) {}
  MarketSnapshots snapshots;
  TechnicalPools pools;
};

// "Ostrel/live/live.php?type=N": the binary ranking records.
void addRankingEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// "Ostrel/kp/kpd_top.php?type=1" and "Ostrel/kp/kpd_add.php?type=1".
void addControlRankingEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// "ostrel/stockpool/pool_for_tech.php?id=N", "pool_for_duo.php", "pool_for_kong.php".
void addStockPoolEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// "ostrel/live/stock_trend.php?type=T&code=C".
void addStockTrendEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);

// All of the above over one analysis of the data directory with the formula set folder.
void installMarketEndpoints(WebRegistry& registry, const std::string& dataDir, ServerClock clock,
                            const std::string& formulaDir);

}  // namespace ostrel
