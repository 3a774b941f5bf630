#pragma once
// The bars a formula is evaluated over and the per-bar arrays of the data names, taken
// for each evaluation from the arrays shared by the instances over the same bars.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "market/MarketTypes.h"
#include "market/Records.h"
#include "market/StockId.h"

namespace ostrel {

// What a view hands to a formula instance. The bars are read as they stand (already
// adjusted when an adjustment mode is active) and must outlive the next compute.
struct FormulaData {
  const std::vector<KBar>* bars = nullptr;
  int period = static_cast<int>(KPeriod::Day);
  StockId stock = 0;
  float circulatingShares = 0;        // of the stock's finance record, in 10 000 shares
  std::int32_t financeReportDate = 0;  // not above 0: no finance record
  std::int32_t advance = 0;           // see countAdvanceDecline
  std::int32_t decline = 0;

  friend bool operator==(const FormulaData&, const FormulaData&) = default;
};

// Rising and falling Shanghai "60" stocks of the quote table, for a Shanghai stock; both
// 0 for every other stock.
void countAdvanceDecline(StockId stock, std::span<const QuoteTableRow> quoteTable, std::int32_t& advance,
                         std::int32_t& decline);

// The PERIOD data name of a chart period.
int periodCode(int period);

// The DATE data name of a bar time: (year - 1900) * 10000 + month * 100 + day.
float formulaDate(std::int32_t barTime);

struct BarArrays;
class SharedBarArrays;

class DataContext {
 public:
  DataContext();
  ~DataContext();
  const FormulaData& data() const { return data_; }
  std::uint32_t barCount() const { return static_cast<std::uint32_t>(close().size()); }
  // Remembers the data and takes the arrays of its bars from source.
  void rebuild(const FormulaData& data, SharedBarArrays& source);

  const std::vector<float>& high() const;
  const std::vector<float>& open() const;
  const std::vector<float>& low() const;
  const std::vector<float>& close() const;
  const std::vector<float>& volume() const;
  const std::vector<float>& amount() const;
  const std::vector<float>& date() const;

 private:
  FormulaData data_;
  std::shared_ptr<const BarArrays> arrays_;
};

}  // namespace ostrel
