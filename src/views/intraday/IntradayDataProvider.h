#pragma once
// What the intraday view needs of the market data: one stock's day (quote, minutes,
// auction records, ticks and the daily bars before today) and a way to bring the copy it
// reads up to date. The data store adapts itself to this; tests hand the view a fake.
#include <optional>
#include <string>
#include <vector>

#include "market/FinanceRecord.h"
#include "market/IntradaySeries.h"
#include "market/MarketTypes.h"
#include "market/Records.h"

namespace ostrel {

struct IntradayDay {
  StockId id = 0;
  std::string name;  // GBK, as the code list holds it
  bool index = false;
  QuoteSnapshot quote{};
  bool hasQuote = false;
  // The quote is the stock's quote-table row: its ticks have not come (yet).
  bool quoteFromTable = false;
  std::vector<MinuteRecord> minutes;
  std::vector<MinuteRecord> auctions;
  std::vector<TickRecord> ticks;
  std::vector<KBar> dailyBars;  // for 量比
  std::optional<FinanceRecord> finance;
};

class IntradayDataProvider {
 public:
  virtual ~IntradayDataProvider() = default;
  virtual IntradayDay day(StockId id) = 0;
  // Takes newly arrived data of the kind into what day() reads.
  virtual void refresh(StockId id, SeriesKind kind) = 0;
};

}  // namespace ostrel
