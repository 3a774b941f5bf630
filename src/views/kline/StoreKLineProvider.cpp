/*
 * Answers the K-line view's data requests from the market data store, always for the store's
 * current stock. Names are converted from GBK to UTF-8. A missing finance record reads as zero.
 * Bars come from the store's view copy for the period, after that period is set on it and the
 * ex-rights adjustment is applied. Stock navigation and data requests are passed on to the store
 * unchanged.
 */
#include "views/kline/StoreKLineProvider.h"

#include "formula/DataContext.h"
#include "platform/TextCodec.h"

namespace ostrel {

StockId StoreKLineProvider::currentId() { return store_.currentId(); }

std::string StoreKLineProvider::stockName() { return gbkToUtf8(store_.codeList().nameOf(store_.currentId())); }

float StoreKLineProvider::circulatingShares() {
  // When the current stock has no finance record, the share count and report date both come back
  // as zero.
  auto record = store_.finance().recordOf(store_.currentId());
  return record ? record->floatAt(FinanceRecord::kCirculatingShares) : 0.0f;
}

std::int32_t StoreKLineProvider::financeReportDate() {
  auto record = store_.finance().recordOf(store_.currentId());
  return record ? record->reportDate() : 0;
}

AdvanceDecline StoreKLineProvider::advanceDecline() {
  std::vector<QuoteTableRow> rows;
  // The rows are copied out first so the advance and decline counts are taken from one list.
  store_.quoteTable().forEachRow([&rows](const QuoteTableRow& row) { rows.push_back(row); });
  AdvanceDecline counts;
  countAdvanceDecline(store_.currentId(), rows, counts.advance, counts.decline);
  return counts;
}

std::vector<KBar> StoreKLineProvider::bars(KPeriod kperiod, AdjustMode mode) {
  const int period = static_cast<int>(kperiod);
  StockCache* copy = store_.viewCopy(period);
  // No view copy for the period gives an empty bar list.
  if (copy == nullptr) return {};
  copy->setPeriod(period);  // a move between day and minute periods brings the live bars
  std::vector<ExRightsRecord> events;
  bool hasEvents = store_.exRights().eventsOf(copy->id(), events);
  // A stock with no ex-rights events always gets AdjustMode::None, whatever mode was asked for.
  copy->applyAdjustment(period, events, hasEvents ? mode : AdjustMode::None);
  return copy->series(period).bars();
}

std::vector<ExRightsRecord> StoreKLineProvider::exRights() {
  std::vector<ExRightsRecord> events;
  // The result of eventsOf is not checked; without events the list simply stays empty.
  store_.exRights().eventsOf(store_.currentId(), events);
  return events;
}

void StoreKLineProvider::requestData(std::uint32_t flags, bool earlier) { store_.requestData(flags, earlier); }

void StoreKLineProvider::refresh(SeriesKind kind) { store_.refreshViewCopy(kind); }

bool StoreKLineProvider::previousStock() { return store_.previous(); }

bool StoreKLineProvider::nextStock() { return store_.next(); }

bool StoreKLineProvider::backStock() { return store_.back(); }

}  // namespace ostrel
