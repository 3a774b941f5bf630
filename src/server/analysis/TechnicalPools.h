#pragma once
// The technical stock pools 1-8 (the long and short pools are pools 1 and 2): the A
// shares whose house formula signals on one of the last five daily bars, found by
// screening the market with the formula engine. Each pool is kept until the bars or the formula set change.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formula/FormulaDefinition.h"
#include "formula/StockScreen.h"
#include "server/analysis/MarketSnapshot.h"

namespace ostrel {

inline constexpr int kPoolSignalBars = 5;

struct PoolDefinition {
  int id;
  const char16_t* formula;  // name in the formula set
  const char* line;         // the drawn line that marks the signal ("#k": the k-th drawn line)
};

// Pools 1-8; nullptr for another id.
const PoolDefinition* poolDefinition(int id);

// Screens the market for the pool: newest signal first.
ScreenResult screenPool(const PoolDefinition& pool, const FormulaDefinition& formula, const MarketSnapshot& market);

// Lines "id\tcode\tname\tYYYY-MM-DD\n" (name UTF-8; id the decimal StockId).
std::string poolText(const ScreenResult& result);

class TechnicalPools {
 public:
  // The formula set folder in its readable form (one .fml per formula).
  explicit TechnicalPools(std::string formulaDir);
  // Nothing for an unknown pool, a missing formula or a formula set that cannot be read.
  std::optional<std::string> text(int id, const MarketSnapshot& market);

 private:
  std::string formulaDir_;
  std::mutex mutex_;
  std::string key_;  // bars and formula-set version the kept pools were made from
  std::map<int, std::string> pools_;
};

}  // namespace ostrel
