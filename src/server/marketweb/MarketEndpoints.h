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
  MarketAnalysis(const DataTree& tree, ServerClock clock, const std::string& formulaDir)
      : snapshots(tree, std::move(clock)), pools(formulaDir), formulaDir(formulaDir) {}
  MarketSnapshots snapshots;
  TechnicalPools pools;
  const std::string formulaDir;  // the served formula set, readable form
};

// WebPage::RankingList: the binary ranking records.
void addRankingEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// WebPage::ControlTop and WebPage::ControlAdd: the control rankings, type 1 only.
void addControlRankingEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// WebPage::TechPool (pools 1-8), WebPage::LongPool and WebPage::ShortPool.
void addStockPoolEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);
// WebPage::TrendDiagnosis.
void addStockTrendEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);

// All of the above over one analysis of the data directory with the formula set folder.
void installMarketEndpoints(WebRegistry& registry, const DataTree& tree, ServerClock clock,
                            const std::string& formulaDir);

}  // namespace ostrel
