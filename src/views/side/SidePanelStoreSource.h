#pragma once
// The side panels' reading of the market data store: the view copy of the current stock
// and the block directory.
#include "market/MarketDataStore.h"
#include "views/side/SidePanel.h"

namespace ostrel {

class SidePanelStoreSource : public SidePanelSource {
 public:
  explicit SidePanelStoreSource(MarketDataStore& store) : store_(store) {}

  // Reads the view copy under the store's lock, and the block directory between acquire
  // and release, so that a rebuild waits. A stock that is no longer the store's current one
  // reads as nothing but its id.
  SideData read(StockId stock, KPeriod period) override;

 private:
  MarketDataStore& store_;
};

}  // namespace ostrel
