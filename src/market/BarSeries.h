#pragma once
// A series of bars: the daily and five-minute series that are stored and downloaded, and
// the derived series built from them.
#include <cstdint>
#include <optional>
#include <vector>

#include "market/DataSeries.h"
#include "market/Records.h"
#include "market/SharedBars.h"

namespace ostrel {

class BarSeries : public DataSeries {
 public:
  // Request windows, in seconds.
  static constexpr std::int64_t kHistoryWindow = 94608000;  // 1095 days
  static constexpr std::int64_t kFutureMargin = 259200;     // 3 days

  explicit BarSeries(SeriesKind kind = SeriesKind::Day, StockId id = 0);
  ~BarSeries() override;

  // Reads the file's 28-byte bars (a short last record is ignored); false when the file
  // cannot be opened, leaving the series as it was.
  bool load(const std::string& path, StockId stockId) override;
  // Writes the bars when dirty, atomically replacing the file; a daily series leaves out
  // bars that are not at market-local midnight. False when not dirty or not written.
  bool save(const std::string& path) override;
  // The bars as save writes them: the traded ones, a daily series only those at
  // market-local midnight.
  std::vector<KBar> storedBars() const;
  bool request(bool earlier) override;
  // Merges downloaded bars: a downloaded bar replaces a held bar of the same key.
  bool feed(StockId stockId, const ByteBuffer* payload) override;

  std::vector<KBar> bars() const;
  // What visit makes of the bars, read in place under the series' lock (no copy).
  template <class Visit>
  auto withBars(Visit visit) const {
    std::lock_guard lock(mutex_);
    return visit(bars_.get());
  }
  std::optional<KBar> at(std::size_t index) const;
  bool hasData() const;
  bool historyRequested() const;
  // Counts every change of the bars, so that derived series know when they are stale.
  std::uint64_t revision() const;

  // Replaces all bars (derived series); never makes the series dirty.
  void assign(std::vector<KBar> bars);
  void clear();

  // The view copy's intake: when source has changed, takes its state and merges its bars
  // into these (one bar per key, the source's winning); clears source's flag. An empty
  // copy shares the source's bars until one of the two changes them.
  bool copyFrom(BarSeries& source);

  // Today's daily bar from a live quote: replaces a bar of the same market-local date or
  // appends a later one. Nothing happens unless open, low and last are above 0.
  bool applyQuote(const QuoteSnapshot& quote);
  // Today's five-minute bars from the ticks of the day (at least two ticks).
  bool applyTicks(const std::vector<TickRecord>& ticks);

  // Adjustment support: the current bars become the given adjusted ones, the traded ones
  // are kept aside until restoreOriginals().
  void setAdjustedBars(std::vector<KBar> adjusted, AdjustMode mode);
  void restoreOriginals();
  bool adjusted() const;
  AdjustMode adjustMode() const;

 private:
  void updateStateLocked();
  void restoreOriginalsLocked();
  void dedupLocked();
  std::vector<KBar> storedBarsLocked() const;

  SharedBars bars_;
  std::vector<KBar> originals_;
  AdjustMode adjustMode_ = AdjustMode::None;
  bool adjusted_ = false;
  bool historyRequested_ = false;
  bool hasData_ = false;
  std::uint64_t revision_ = 0;
};

}  // namespace ostrel
