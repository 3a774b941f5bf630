#pragma once
// The K-line view's data over the market data store: the view copy of the current stock
// (which holds today's live bar) with the chosen adjustment applied before the bars of a
// period are handed out.
#include "market/MarketDataStore.h"
#include "views/kline/KLineDataProvider.h"
#include "views/side/SidePanelStoreSource.h"

namespace ostrel {

class StoreKLineProvider : public KLineDataProvider {
 public:
  explicit StoreKLineProvider(MarketDataStore& store) : store_(store), side_(store) {}

  StockId currentId() override;
  std::string stockName() override;
  float circulatingShares() override;
  std::int32_t financeReportDate() override;
  AdvanceDecline advanceDecline() override;
  // Re-applies the adjustment every time, because taking in new bars gives a series its
  // traded bars back.
  std::vector<KBar> bars(KPeriod period, AdjustMode mode) override;
  std::vector<ExRightsRecord> exRights() override;
  void requestData(std::uint32_t flags, bool earlier) override;
  void refresh(SeriesKind kind) override;
  bool previousStock() override;
  bool nextStock() override;
  bool backStock() override;
  SidePanelSource* sidePanelSource() override { return &side_; }

 private:
  MarketDataStore& store_;
  SidePanelStoreSource side_;
};

}  // namespace ostrel
