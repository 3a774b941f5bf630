#pragma once
// The intraday charts' data over the market data store. The current stock is read from
// the store's view copy; the other stocks a window of several charts shows get caches of
// their own here, loaded from their files and fed by their own downloads, whose arrivals
// go to the owner given (the store only reports the current stock's).
#include <map>
#include <memory>
#include <vector>

#include "market/MarketDataStore.h"
#include "views/intraday/IntradayDataProvider.h"

namespace ostrel {

class IntradayStoreData : public IntradayDataProvider {
 public:
  IntradayStoreData(MarketDataStore& store, DataSource* source, SeriesOwner* owner)
      : store_(store), source_(source), owner_(owner) {}

  IntradayDay day(StockId id) override;
  void refresh(StockId id, SeriesKind kind) override;
  // Keeps caches for the shown stocks other than the current one and drops the rest.
  void showStocks(const std::vector<StockId>& ids);
  // Asks for today's ticks of every shown stock (the polling of the intraday page).
  void requestTicks();

 private:
  MarketDataStore& store_;
  DataSource* source_;
  SeriesOwner* owner_;
  std::map<StockId, std::unique_ptr<StockCache>> others_;
};

}  // namespace ostrel
