/*
 * Derives the values of data names that are not per-bar prices (advance and decline counts, the
 * PERIOD code, DATE). It also holds, per formula instance, the current FormulaData and the bar
 * arrays SharedBarArrays gives for it. Until rebuild runs, every array is empty.
 */
#include "formula/DataContext.h"

#include "formula/SharedBarArrays.h"
#include "market/MarketTime.h"

namespace ostrel {

void countAdvanceDecline(StockId stock, std::span<const QuoteTableRow> quoteTable, std::int32_t& advance,
                         std::int32_t& decline) {
  // Both counts reset first, so a non-Shanghai stock or an empty table gives 0 and 0.
  advance = decline = 0;
  if (marketOf(stock) != Market::SH) return;
  for (const auto& row : quoteTable) {
    if (marketOf(row.id) != Market::SH || ((row.id >> 16) & 0xFF) != 0x60) continue;
    // A row whose last equals its previous close counts in neither.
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
    // Day and any period not listed map to 5.
    default: return 5;
  }
}

float formulaDate(std::int32_t barTime) {
  // -1 is read as 0 and only positive times get the market offset, so both 0 and -1 give
  // 1970-01-01, i.e. 700101.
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

// Starting with empty arrays lets the accessors and barCount (0) work before the first rebuild.
DataContext::DataContext() : arrays_(std::make_shared<const BarArrays>()) {}

DataContext::~DataContext() = default;

void DataContext::rebuild(const FormulaData& data, SharedBarArrays& source) {
  data_ = data;
  // Let go first, so that arrays nobody else holds can be filled again in place.
  arrays_.reset();
  arrays_ = source.arraysOf(data);
}

const std::vector<float>& DataContext::high() const { return arrays_->high; }
const std::vector<float>& DataContext::open() const { return arrays_->open; }
const std::vector<float>& DataContext::low() const { return arrays_->low; }
const std::vector<float>& DataContext::close() const { return arrays_->close; }
const std::vector<float>& DataContext::volume() const { return arrays_->volume; }
const std::vector<float>& DataContext::amount() const { return arrays_->amount; }
const std::vector<float>& DataContext::date() const { return arrays_->date; }

}  // namespace ostrel
