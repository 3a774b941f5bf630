// The technical stock pools 1-8 and the long and short pools (the same as pools 1 and 2),
// screened with the house formulas over the served market. The user name is not needed.
#include <charconv>

#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kTechPath = "ostrel/stockpool/pool_for_tech.php";
constexpr const char* kLongPath = "ostrel/stockpool/pool_for_duo.php";
constexpr const char* kShortPath = "ostrel/stockpool/pool_for_kong.php";
constexpr int kLongPool = 1;
constexpr int kShortPool = 2;

WebReply poolReply(MarketAnalysis& analysis, int id) {
  const auto market = analysis.snapshots.current();
  if (!market) return WebReply::notFound();
  auto text = analysis.pools.text(id, *market);
  if (!text) return WebReply::notFound();
  return WebReply::text(std::move(*text));
}

}  // namespace

void addStockPoolEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  registry.add(kTechPath, [analysis](const WebRequest& request) {
    const std::string text = request.param("id");
    int id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || poolDefinition(id) == nullptr) return WebReply::notFound();
    return poolReply(*analysis, id);
  });
  registry.add(kLongPath, [analysis](const WebRequest&) { return poolReply(*analysis, kLongPool); });
  registry.add(kShortPath, [analysis](const WebRequest&) { return poolReply(*analysis, kShortPool); });
}

}  // namespace ostrel
