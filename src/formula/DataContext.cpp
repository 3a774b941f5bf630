#include "formula/DataContext.h"

#include <algorithm>

#include "market/MarketTime.h"

namespace ostrel {

void countAdvanceDecline(StockId stock, std::span<const QuoteTableRow> quoteTable, std::int32_t& advance,
                         std::int32_t& decline) {
  advance = decline = 0;
  if (marketOf(stock) != Market::SH) return;
  for (const auto& row : quoteTable) {
    if (marketOf(row.id) != Market::SH || ((row.id >> 16) & 0xFF) != 0x60) continue;
    if (row.last > row.previousClose) ++advance;
    else if (row.last < row.previousClose) ++decline;
  }
}

int periodCode(int period) {
  switch (static_cast<KPeriod>(period)) {
    case KPeriod::Min5: return 1;
    case KPeriod::Min15: return 2;
    case KPeriod::Min30: return 3;
    case KPeriod::Min60: return 4;
    case KPeriod::Week: return 6;
    case KPeriod::Month: return 7;
    case KPeriod::Quarter: return 10;
    case KPeriod::Year: return 11;
    default: return 5;
  }
}

float formulaDate(std::int32_t barTime) {
  std::int64_t t = barTime == -1 ? 0 : barTime;
  if (barTime > 0) t += kMarketUtcOffset;
  // Civil date of a day count (days since 1970-01-01), without the cost of gmtime per bar.
  std::int64_t z = (t >= 0 ? t : t - 86399) / 86400 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  return static_cast<float>((year - 1900) * 10000 + month * 100 + day);
}

void DataContext::rebuild(const FormulaData& data) {
  data_ = data;
  const std::size_t n = data.bars ? data.bars->size() : 0;
  for (auto* v : {&high, &open, &low, &close, &volume, &amount}) v->resize(n);
  const std::size_t datesKept = std::min(n, date.size());
  date.resize(n);
  dateTimes_.resize(n);
  const KBar* bars = n ? data.bars->data() : nullptr;
  // Dates apart: their loop has a branch, the others none, so those can be vectorized.
  float* __restrict h = high.data();
  float* __restrict o = open.data();
  float* __restrict l = low.data();
  float* __restrict c = close.data();
  float* __restrict v = volume.data();
  float* __restrict a = amount.data();
  for (std::size_t i = 0; i < n; ++i) {
    h[i] = bars[i].high;
    o[i] = bars[i].open;
    l[i] = bars[i].low;
    c[i] = bars[i].close;
    v[i] = bars[i].volume;
    a[i] = bars[i].amount * 1000.0f;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i < datesKept && dateTimes_[i] == bars[i].time) continue;
    date[i] = formulaDate(bars[i].time);
    dateTimes_[i] = bars[i].time;
  }
}

}  // namespace ostrel
