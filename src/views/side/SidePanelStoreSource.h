#pragma once
// The side panels' reading of the market data store: the view copy of the current stock
// and the block directory.
#include "market/MarketDataStore.h"
#include "views/side/SidePanel.h"

namespace ostrel {

class SidePanelStoreSource : public SidePanelSource {
 public:
  explicit SidePanelStoreSource(MarketDataStore& store) : store_(store) {}

  QuoteObject quote() override;
  std::vector<TickRecord> ticks() override;
  float tickPreviousClose() override;
  std::vector<MinuteRecord> minutes() override;
  std::optional<float> volumeRatio() override;
  std::string diagnosisText() override;
  // Reads the block directory between acquire and release, so that a rebuild waits.
  std::vector<SectorEntry> sectors() override;

 private:
  StockCache* cache();

  MarketDataStore& store_;
};

}  // namespace ostrel
