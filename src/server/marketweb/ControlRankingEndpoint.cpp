// The main-force control and accumulation rankings as text lines.
#include "server/analysis/ControlIndex.h"
#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kOnlyType = "1";

}  // namespace

// Each page's handler keeps the shared analysis alive by copying its pointer and reads the current
// snapshot at each request. Only the one supported type is answered; any other type, or no
// snapshot, gives not found.
void addControlRankingEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  auto add = [&](WebPage page, std::string (*text)(const MarketSnapshot&)) {
    registry.add(page, [analysis, text](const WebRequest& request) {
      if (request.param("type") != kOnlyType) return WebReply::notFound();
      const auto market = analysis->snapshots.current();
      if (!market) return WebReply::notFound();
      return WebReply::text(text(*market));
    });
  };
  add(WebPage::ControlTop, &controlTopText);
  add(WebPage::ControlAdd, &accumulationTopText);
}

}  // namespace ostrel
