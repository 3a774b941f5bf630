#include "views/intraday/IntradayStoreData.h"

#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

// The day of a cache: its ticks and quote, and the minutes the view copy keeps or that the
// ticks give.
void readDay(StockCache& cache, IntradayDay& day) {
  day.ticks = cache.ticks().ticks();
  day.quote = cache.ticks().snapshot();
  day.hasQuote = day.quote.time != 0 || day.quote.previousClose != 0;
  if (cache.isViewCopy()) {
    const IntradaySeries& intraday = cache.intraday();
    day.minutes = intraday.minutes();
    day.auctions = intraday.auctions();
  } else {
    IntradaySeries intraday;
    intraday.rebuild(day.ticks, day.quote);
    day.minutes = intraday.minutes();
    day.auctions = intraday.auctions();
  }
  day.dailyBars = cache.daily().bars();
}

// A stock whose ticks have not come yet (paged to a moment ago, or without a day of its
// own) shows its quote-table row until they do, rather than zeros.
void useQuoteTableRow(const QuoteTable& table, IntradayDay& day) {
  const std::optional<QuoteTableRow> row = table.rowOf(day.id);
  if (!row || !(row->previousClose > 0)) return;
  day.quote = quoteSnapshotOf(*row);
  day.hasQuote = true;
  day.quoteFromTable = true;
}

}  // namespace

IntradayDay IntradayStoreData::day(StockId id) {
  IntradayDay day;
  day.id = id;
  day.name = store_.codeList().nameOf(id);
  day.index = store_.codeList().isIndex(id);
  day.finance = store_.finance().recordOf(id);
  if (id == store_.currentId()) {
    // The view copy is read under the store's lock, so that the day belongs to one refresh.
    store_.readViewCopy(static_cast<int>(ChartSettings::instance()->period()), [&](StockCache& copy) {
      if (copy.id() == id) readDay(copy, day);
    });
  } else if (auto it = others_.find(id); it != others_.end()) {
    readDay(*it->second, day);
  }
  if (!day.hasQuote) useQuoteTableRow(store_.quoteTable(), day);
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
    cache->loadFiles(store_.tree());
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
