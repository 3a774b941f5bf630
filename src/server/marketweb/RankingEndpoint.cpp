// The ranking lists, computed from the current quote table and daily bars at each request
// (the snapshot is only rebuilt when the data or the clock moved).
#include <charconv>

#include "server/analysis/Rankings.h"
#include "server/marketweb/MarketEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kBinary = "application/octet-stream";

std::optional<int> number(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void addRankingEndpoint(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  registry.add(WebPage::RankingList, [analysis](const WebRequest& request) {
    const auto type = number(request.param("type"));
    if (!type || rankingRecordSize(*type) == 0) return WebReply::notFound();
    const auto market = analysis->snapshots.current();
    if (!market) return WebReply::notFound();
    const auto records = rankingRecords(*type, *market);
    WebReply reply;
    reply.contentType = kBinary;
    reply.body.assign(records->begin(), records->end());
    return reply;
  });
}

}  // namespace ostrel
