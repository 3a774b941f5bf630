#pragma once
// Everything held for one stock in use: the stored daily and five-minute series and the
// eight series derived from them, today's ticks with the intraday minutes built from
// them, the company information, the diagnosis, the quote object, the period last asked
// for and the wish list of downloads that the cache pool issues.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "market/BarSeries.h"
#include "market/DataTree.h"
#include "market/F10Series.h"
#include "market/IntradaySeries.h"
#include "market/QuoteObject.h"
#include "market/TickSeries.h"

namespace ostrel {

// Bits of the wanted-series word.
inline constexpr std::uint32_t kWantDaily = 1;
inline constexpr std::uint32_t kWantMin5 = 2;
inline constexpr std::uint32_t kWantF10 = 4;
inline constexpr std::uint32_t kWantTicks = 8;
inline constexpr std::uint32_t kWantDiagnosis = 16;

class StockCache {
 public:
  StockCache(StockId id, DataSource* source, SeriesOwner* owner);
  StockCache(const StockCache&) = delete;
  StockCache& operator=(const StockCache&) = delete;
  // Stops taking downloads, waits up to 2 s for the base series' pending requests, then
  // saves the dirty base series.
  ~StockCache();

  StockId id() const { return id_; }

  // Loads the stock's daily, five-minute, tick, F10 and diagnosis files from tree.
  void loadFiles(const DataTree& tree);

  // The series of a period (1 five-minute ... 6 daily ... 10 yearly; anything else is
  // daily) and remembers the period. A derived series is rebuilt when it is empty or its
  // base changed since it was built. While the daily series is empty, asking for a
  // day-based period sets the wish list to daily bars alone.
  BarSeries& series(int period);
  BarSeries& seriesOfKind(SeriesKind kind);
  BarSeries& daily() { return daily_; }
  BarSeries& min5() { return min5_; }
  TickSeries& ticks() { return ticks_; }
  F10Series& f10() { return f10_; }
  DiagnosisSeries& diagnosis() { return diagnosis_; }
  // Minutes and auction records of today, rebuilt from the ticks when they change.
  const IntradaySeries& intraday();

  // Identity from the code list and the finance record of the stock.
  void bindInfo(const StockInfo& info);
  void setFinance(std::optional<FinanceRecord> finance);
  // Identity, the latest snapshot (once the stock has ticks) and the finance record.
  QuoteObject quoteObject() const;
  // 量比 over the last n daily bars.
  std::optional<float> volumeRatio(int n = 5) const;

  int period() const { return period_.load(); }
  // On a view copy, moving between the day-based and the minute periods brings today's
  // live bars of the new base up to date.
  void setPeriod(int period);

  // The wish list: replaces any wish not yet issued.
  void setWanted(std::uint32_t flags, bool earlier);
  std::uint32_t wanted() const;
  // Issues the wished requests and clears the wish list (the cache pool's round).
  void issueRequests();

  bool isBusy() const;
  void setOwner(SeriesOwner* owner);
  // Marks the base series changed so that a new view copy takes all of their data.
  void markChanged();

  // A cache for the views: same stock, no downloads, the base series copied from source,
  // today's live bars of the period added.
  static std::unique_ptr<StockCache> makeViewCopy(StockCache& source, int period);
  bool isViewCopy() const { return viewCopy_; }
  // Copies a changed series of source (Day, Min5, Ticks or F10) into this view copy; the
  // derived series of a base are rebuilt when next asked for. New ticks, daily or
  // five-minute bars are followed by the live update of the current period, so every
  // reader of the view copy sees today's bar.
  bool refreshFrom(StockCache& source, SeriesKind kind);
  // Live updates of the current period: today's daily bar from a quote (periods 6-10) or
  // today's five-minute bars from ticks (periods 1-5); the derived series of the current
  // period is rebuilt.
  bool applyLiveQuote(const QuoteSnapshot& quote);
  // Rescales the base series of the period (five-minute for periods 1-5, else daily)
  // around the events, with the gap settings of the moment; None restores the traded
  // bars. An empty series is left as it is. The derived series follow on next use.
  void applyAdjustment(int period, const std::vector<ExRightsRecord>& events, AdjustMode mode);
  bool applyLiveTicks(const std::vector<TickRecord>& ticks);

  // Waits while a base series has a request pending (checking every 50 ms, 40 times).
  static constexpr int kPendingChecks = 40;
  static constexpr int kPendingCheckMs = 50;

 private:
  struct Derived {
    BarSeries series;
    std::uint64_t builtFrom = 0;  // revision of the base when built
    bool built = false;
  };
  Derived* derivedOf(SeriesKind kind);
  void rebuild(Derived& derived);
  // Today's bars of the current period from the held quote or ticks.
  void applyLiveUpdate();

  StockId id_;
  BarSeries daily_;
  BarSeries min5_;
  TickSeries ticks_;
  F10Series f10_;
  DiagnosisSeries diagnosis_;
  std::mutex intradayMutex_;
  IntradaySeries intraday_;
  bool intradayStale_ = true;
  mutable std::mutex quoteMutex_;
  StockInfo info_;
  std::optional<FinanceRecord> finance_;
  std::array<Derived, 8> derived_;
  std::mutex derivedMutex_;
  std::atomic<int> period_{6};
  bool viewCopy_ = false;
  mutable std::mutex wishMutex_;
  std::uint32_t wanted_ = 0;
  bool wantEarlier_ = false;
};

}  // namespace ostrel
