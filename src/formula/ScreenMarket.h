#pragma once
// A data directory in the client's layout as screening reads it: the stocks of its code
// list and, per stock, the bars of a period with the price adjustment applied and the
// market figures the formulas ask for (circulating shares, advancers and decliners).
// Market-wide files are read once by load; each stock's bar files are read when asked.
#include <memory>
#include <string>
#include <vector>

#include "formula/StockScreen.h"
#include "market/DataTree.h"

namespace ostrel {

class ScreenMarket {
 public:
  explicit ScreenMarket(DataTree tree);
  ~ScreenMarket();
  ScreenMarket(const ScreenMarket&) = delete;
  ScreenMarket& operator=(const ScreenMarket&) = delete;

  // Reads the market-wide files; false, with the reason, when the code list cannot be read.
  bool load(std::string* error);

  // The stocks of the code list without the indexes, in list order.
  const std::vector<ScreenStock>& stocks() const;
  // Name (GBK) of a listed stock, empty when unknown.
  std::string nameOf(StockId id) const;

  // Bars of the period (1 five-minute ... 6 daily ... 10 yearly), adjusted; at most the
  // newest 65535. Thread-safe.
  bool barsOf(StockId id, int period, AdjustMode adjust, std::vector<KBar>& bars, FormulaData& data) const;
  ScreenSource source(int period, AdjustMode adjust) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel
