#include "formula/DataContext.h"

#include <ctime>

namespace ostrel {

namespace {
constexpr std::int32_t kMarketOffsetSeconds = 8 * 3600;
}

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
  std::time_t t = barTime == -1 ? 0 : barTime;
  if (barTime > 0) t += kMarketOffsetSeconds;
  std::tm parts{};
  gmtime_r(&t, &parts);
  return static_cast<float>(parts.tm_year * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday);
}

void DataContext::rebuild(const FormulaData& data) {
  data_ = data;
  const std::size_t n = data.bars ? data.bars->size() : 0;
  for (auto* v : {&high, &open, &low, &close, &volume, &amount, &date}) v->resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const KBar& b = (*data.bars)[i];
    high[i] = b.high;
    open[i] = b.open;
    low[i] = b.low;
    close[i] = b.close;
    volume[i] = b.volume;
    amount[i] = b.amount * 1000.0f;
    date[i] = formulaDate(b.time);
  }
}

}  // namespace ostrel
