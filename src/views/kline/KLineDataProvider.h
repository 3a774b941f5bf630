#pragma once
// What the K-line view needs of the market data: the displayed stock's bars of a period
// (adjusted as asked), its ex-rights events, downloads, and moving to another stock.
// The data store adapts itself to this; tests hand the view a fake.
#include <cstdint>
#include <string>
#include <vector>

#include "market/MarketTypes.h"
#include "market/Records.h"
#include "market/StockId.h"

namespace ostrel {

class SidePanelSource;

// Bits of the wanted-series word the view asks for.
inline constexpr std::uint32_t kDayPeriodRequest = 57;     // daily bars, ticks, diagnosis, bit 5
inline constexpr std::uint32_t kMinutePeriodRequest = 26;  // five-minute bars, ticks, diagnosis
inline constexpr std::uint32_t kEarlierDailyRequest = 1;
inline constexpr std::uint32_t kEarlierMin5Request = 2;

// Rising and falling stocks of the market, as the formulas' ADVANCE and DECLINE read them.
struct AdvanceDecline {
  std::int32_t advance = 0;
  std::int32_t decline = 0;
};

class KLineDataProvider {
 public:
  virtual ~KLineDataProvider() = default;

  virtual StockId currentId() = 0;
  virtual std::string stockName() = 0;  // UTF-8
  // Circulating shares in 10 000 shares; 0 when unknown.
  virtual float circulatingShares() = 0;
  // Report date of the stock's finance record; 0 when it has none (CAPITAL then takes its
  // default).
  virtual std::int32_t financeReportDate() { return 0; }
  // Counted over the quote table for the current stock; none when unknown.
  virtual AdvanceDecline advanceDecline() { return {}; }
  // The bars of the current stock for the period, adjusted by mode (ex-rights events and
  // the gap rule applied to the base series, derived periods built from it).
  virtual std::vector<KBar> bars(KPeriod period, AdjustMode mode) = 0;
  virtual std::vector<ExRightsRecord> exRights() = 0;
  // Posts the wanted-series word for the current stock.
  virtual void requestData(std::uint32_t flags, bool earlier) = 0;
  // Brings the view's copy of the series of that kind up to date.
  virtual void refresh(SeriesKind kind) = 0;
  // Moves the current stock; false when it did not move.
  virtual bool previousStock() = 0;
  virtual bool nextStock() = 0;
  virtual bool backStock() = 0;
  // What the side column reads of the current stock; null draws the column empty.
  virtual SidePanelSource* sidePanelSource() { return nullptr; }
};

}  // namespace ostrel
