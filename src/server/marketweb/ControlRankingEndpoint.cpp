// The main-force control and accumulation rankings as text lines.
#include "server/analysis/ControlIndex.h"
#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kTopPath = "Ostrel/kp/kpd_top.php";
constexpr const char* kAddPath = "Ostrel/kp/kpd_add.php";
constexpr const char* kOnlyType = "1";

}  // namespace

void addControlRankingEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  auto add = [&](const char* path, std::string (*text)(const MarketSnapshot&)) {
    registry.add(path, [analysis, text](const WebRequest& request) {
      if (request.param("type") != kOnlyType) return WebReply::notFound();
      const auto market = analysis->snapshots.current();
      if (!market) return WebReply::notFound();
      return WebReply::text(text(*market));
    });
  };
  add(kTopPath, &controlTopText);
  add(kAddPath, &accumulationTopText);
}

}  // namespace ostrel
