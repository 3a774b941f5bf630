/*
 * Adapts the market store to the K-line provider interface. Most calls forward to the store or
 * read its current stock. bars() rebuilds a period's series on the store's view copy: it merges
 * today's live ticks or quote and then applies ex-rights adjustment.
 */
#include "views/StoreKLineProvider.h"

#include "market/Aggregation.h"
#include "platform/TextCodec.h"

namespace ostrel {

StockId StoreKLineProvider::currentId() { return store_.currentId(); }

std::string StoreKLineProvider::stockName() { return gbkToUtf8(store_.codeList().nameOf(store_.currentId())); }

// Gives 0 when the current stock has no finance record.
float StoreKLineProvider::circulatingShares() {
  auto record = store_.finance().recordOf(store_.currentId());
  return record ? record->floatAt(FinanceRecord::kCirculatingShares) : 0.0f;
}

std::vector<KBar> StoreKLineProvider::bars(int period, AdjustMode mode) {
  StockCache* copy = store_.viewCopy(period);
  // Without a view copy for the period there are no bars.
  if (copy == nullptr) return {};
  copy->setPeriod(period);
  // Today's bars from the latest quote or ticks; both replace what they built before.
  if (isMinutePeriod(period)) copy->applyLiveTicks(copy->ticks().ticks());
  else copy->applyLiveQuote(copy->ticks().snapshot());
  std::vector<ExRightsRecord> events;
  // Events are looked up by the view copy's id, not by currentId().
  bool hasEvents = store_.exRights().eventsOf(copy->id(), events);
  // A stock with no ex-rights events is left unadjusted, whatever mode was asked for.
  copy->applyAdjustment(period, events, hasEvents ? mode : AdjustMode::None);
  return copy->series(period).bars();
}

std::vector<ExRightsRecord> StoreKLineProvider::exRights() {
  std::vector<ExRightsRecord> events;
  store_.exRights().eventsOf(store_.currentId(), events);
  return events;
}

void StoreKLineProvider::requestData(std::uint32_t flags, bool earlier) { store_.requestData(flags, earlier); }

void StoreKLineProvider::refresh(SeriesKind kind) { store_.refreshViewCopy(kind); }

bool StoreKLineProvider::previousStock() { return store_.previous(); }

bool StoreKLineProvider::nextStock() { return store_.next(); }

bool StoreKLineProvider::backStock() { return store_.back(); }

}  // namespace ostrel
