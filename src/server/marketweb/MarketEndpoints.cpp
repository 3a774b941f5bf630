/*
 * Builds one MarketAnalysis over the data tree, clock and formula folder, then registers every
 * market page group on it. All the handlers share the same snapshots and pools through the shared
 * pointer.
 */
#include "server/marketweb/MarketEndpoints.h"

#include "server/marketweb/NewsEndpoints.h"
#include "server/marketweb/SitePages.h"

namespace ostrel {

void installMarketEndpoints(WebRegistry& registry, const DataTree& tree, ServerClock clock,
                            const std::string& formulaDir) {
  auto analysis = std::make_shared<MarketAnalysis>(tree, std::move(clock), formulaDir);
  addRankingEndpoint(registry, analysis);
  addControlRankingEndpoints(registry, analysis);
  addStockPoolEndpoints(registry, analysis);
  addStockTrendEndpoint(registry, analysis);
  addNewsEndpoints(registry, analysis);
  addSitePages(registry, analysis);
}

}  // namespace ostrel
