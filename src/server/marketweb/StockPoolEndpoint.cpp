// The technical stock pools 1-8 and the long and short pools (the same as pools 1 and 2),
// screened with the house formulas over the served market. The user name is not needed.
#include <charconv>

#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {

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
  registry.add(WebPage::TechPool, [analysis](const WebRequest& request) {
    const std::string text = request.param("id");
    int id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || poolDefinition(id) == nullptr) return WebReply::notFound();
    return poolReply(*analysis, id);
  });
  registry.add(WebPage::LongPool, [analysis](const WebRequest&) { return poolReply(*analysis, kLongPool); });
  registry.add(WebPage::ShortPool, [analysis](const WebRequest&) { return poolReply(*analysis, kShortPool); });
}

}  // namespace ostrel
