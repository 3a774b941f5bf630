// The trend diagnosis of one stock; an unknown code, an index or a stock with too short a
// history gets an empty reply, which the client shows as an unclear trend.
#include "server/analysis/TrendDiagnosis.h"
#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {


}  // namespace

void addStockTrendEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  registry.add(WebPage::TrendDiagnosis, [analysis](const WebRequest& request) {
    const auto market = analysis->snapshots.current();
    const auto id = parseStockCode(request.param("code"));
    const MarketStock* stock = market && id ? market->find(*id) : nullptr;
    if (stock == nullptr) return WebReply::text({});
    const std::string type = request.param("type");
    const int kind = type.size() == 1 ? type[0] - '0' : 0;
    return WebReply::text(trendVerdict(kind, *stock).value_or(std::string()));
  });
}

}  // namespace ostrel
