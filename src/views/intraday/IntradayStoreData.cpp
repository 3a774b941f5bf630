#include "views/intraday/IntradayStoreData.h"

#include "views/common/ChartSettings.h"

namespace ostrel {

StockCache* IntradayStoreData::cacheOf(StockId id) {
  if (id == store_.currentId()) return store_.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
  auto it = others_.find(id);
  return it == others_.end() ? nullptr : it->second.get();
}

IntradayDay IntradayStoreData::day(StockId id) {
  IntradayDay day;
  day.id = id;
  day.name = store_.codeList().nameOf(id);
  day.index = store_.codeList().isIndex(id);
  day.finance = store_.finance().recordOf(id);
  StockCache* cache = cacheOf(id);
  if (cache == nullptr) return day;
  day.ticks = cache->ticks().ticks();
  day.quote = cache->ticks().snapshot();
  day.hasQuote = day.quote.time != 0 || day.quote.previousClose != 0;
  if (cache->isViewCopy()) {
    const IntradaySeries& intraday = cache->intraday();
    day.minutes = intraday.minutes();
    day.auctions = intraday.auctions();
  } else {
    IntradaySeries intraday;
    intraday.rebuild(day.ticks, day.quote);
    day.minutes = intraday.minutes();
    day.auctions = intraday.auctions();
  }
  day.dailyBars = cache->daily().bars();
  return day;
}

void IntradayStoreData::refresh(StockId id, SeriesKind kind) {
  if (id == store_.currentId()) store_.refreshViewCopy(kind);
}

void IntradayStoreData::showStocks(const std::vector<StockId>& ids) {
  std::map<StockId, std::unique_ptr<StockCache>> kept;
  for (StockId id : ids) {
    if (id == 0 || id == store_.currentId() || kept.count(id)) continue;
    auto it = others_.find(id);
    if (it != others_.end()) {
      kept.emplace(id, std::move(it->second));
      continue;
    }
    auto cache = std::make_unique<StockCache>(id, source_, owner_);
    cache->loadFiles();
    kept.emplace(id, std::move(cache));
  }
  others_ = std::move(kept);
}

void IntradayStoreData::requestTicks() {
  store_.requestData(kWantTicks, false);
  for (auto& [id, cache] : others_) {
    cache->setWanted(kWantTicks, false);
    cache->issueRequests();
  }
}

}  // namespace ostrel
