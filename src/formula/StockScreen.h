#pragma once
// Screening: one formula run over many stocks at once, listing the stocks whose chosen
// line gives a signal (a valid, non-zero value) on one of their newest bars. The stocks
// are shared out among a pool of threads, each with its own formula instance.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formula/DataContext.h"
#include "formula/FormulaDefinition.h"
#include "formula/FormulaLine.h"
#include "market/MarketTypes.h"
#include "market/Records.h"
#include "market/StockId.h"

namespace ostrel {

struct ScreenRequest {
  FormulaDefinition formula;
  // A drawn line by its name, or "#k" for the k-th drawn line (the column names the
  // formula command prints); empty: the first drawn line.
  std::string line;
  // The signal counts on any of the stock's last `within` bars.
  int within = 1;
  // Threads to use; 0: one per hardware thread.
  unsigned threads = 0;
};

struct ScreenStock {
  StockId id = 0;
  std::string name;  // GBK
};

struct ScreenHit {
  StockId id = 0;
  std::string name;      // GBK
  std::int32_t time = 0;  // the newest bar with the signal
  float value = 0;
};

// Fills the bars and the formula data of a stock (bars points into the vector given);
// false skips the stock. Called concurrently from the screening threads.
using ScreenSource = std::function<bool(StockId stock, std::vector<KBar>& bars, FormulaData& data)>;

struct ScreenResult {
  bool ok = false;
  std::string error;  // why nothing was screened
  std::vector<ScreenHit> hits;  // newest signal first, then by stock id
  std::size_t screened = 0;     // stocks whose bars were read and the formula ran
};

// Fails, screening nothing, when the formula has no statement or no such drawn line.
ScreenResult screenStocks(const std::vector<ScreenStock>& stocks, const ScreenRequest& request,
                          const ScreenSource& source);

// The index of the chosen line among the formula's lines, or -1 when no drawn line matches.
int findScreenLine(const std::vector<FormulaLine>& lines, const std::string& selector);

// The newest of the last `within` bars on which the line's value is valid and non-zero.
struct LineSignal {
  std::size_t bar = 0;
  float value = 0;
};
std::optional<LineSignal> newestSignal(const FormulaLine& line, std::size_t barCount, int within);

}  // namespace ostrel
