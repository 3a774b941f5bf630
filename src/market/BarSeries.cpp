/*
 * Holds one stock's bars of one kind behind a mutex, filled from the stored file, downloads,
 * copies of another series, live quotes and ticks. Each path that changes the bars ends in
 * updateStateLocked, which refreshes the count and the first and last times and bumps the
 * revision. Paths that merge new data first undo any price adjustment with restoreOriginalsLocked,
 * so merging works on traded prices. While adjusted bars are shown, the originals are kept aside,
 * and they are what save writes. Merges put incoming bars ahead of held ones, and dedupLocked
 * keeps the first bar of each key, so the newer data wins.
 */
#include "market/BarSeries.h"

#include <algorithm>

#include "market/BarSlot.h"
#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

bool byTime(const KBar& a, const KBar& b) { return a.time < b.time; }

// The bars of first and then second, ordered by time; of equal times, those of first come
// first. This is a stable sort of the two one after the other, done as a merge when both
// are already in order, as stored and downloaded bars are.
std::vector<KBar> mergeByTime(std::vector<KBar> first, const std::vector<KBar>& second) {
  const bool ordered = std::is_sorted(first.begin(), first.end(), byTime);
  // With nothing to add and first already ordered, first is returned as it is.
  if (second.empty() && ordered) return first;
  if (ordered && std::is_sorted(second.begin(), second.end(), byTime)) {
    std::vector<KBar> merged(first.size() + second.size());
    // On equal times std::merge takes from the first range first, which keeps the rule that bars
    // of first come before those of second.
    std::merge(first.begin(), first.end(), second.begin(), second.end(), merged.begin(), byTime);
    return merged;
  }
  // Appending and then stable-sorting keeps first's bars ahead of second's equal ones. For
  // example, first {5,3} and second {3} give 3 from first, 3 from second, then 5.
  first.insert(first.end(), second.begin(), second.end());
  std::stable_sort(first.begin(), first.end(), byTime);
  return first;
}

// True when the bar's market-local hour is 0; storedBarsLocked uses it to keep only daily bars
// stamped at midnight.
bool atMarketMidnight(std::int32_t time) {
  std::tm tm = marketTime(time);
  return tm.tm_hour == 0;
}

// Negative times become 0 before the narrowing to the request's unsigned range.
std::uint32_t clampTime(std::int64_t t) { return static_cast<std::uint32_t>(t < 0 ? 0 : t); }

}  // namespace

BarSeries::BarSeries(SeriesKind kind, StockId id) : DataSeries(kind, id) {}

BarSeries::~BarSeries() { detachFromDownloads(); }

// Must run with the mutex held; the revision grows by one on each call.
void BarSeries::updateStateLocked() {
  const std::vector<KBar>& bars = bars_.get();
  count_ = static_cast<int>(bars.size());
  firstTime_ = bars.empty() ? 0 : bars.front().time;
  lastTime_ = bars.empty() ? 0 : bars.back().time;
  ++revision_;
}

// Keeps the first bar of each run of equal keys.
// Keeps the first bar of each run of equal keys; bars without repeats stay untouched (and
// shared).
void BarSeries::dedupLocked() {
  const std::vector<KBar>& held = bars_.get();
  const SeriesKind kind = kind_;
  const auto sameKey = [kind](const KBar& a, const KBar& b) { return dedupKey(kind, a.time) == dedupKey(kind, b.time); };
  // adjust_find locates the first pair of neighbours with the same key. When there is none, the
  // vector is left as it is and edit is never called.
  const auto first = std::adjacent_find(held.begin(), held.end(), sameKey);
  if (first == held.end()) return;
  std::vector<KBar>& bars = bars_.edit();
  // Bars up to and including the first of that pair stay in place. The loop then compacts the
  // rest, keeping each bar whose key differs from the last kept one, so keys 1,1,2,2,3 leave
  // 1,2,3. Only neighbours are compared, so duplicates are fully removed only when the bars are in
  // time order.
  std::size_t kept = static_cast<std::size_t>(first - held.begin()) + 1;
  std::int64_t lastKey = dedupKey(kind, bars[kept - 1].time);
  for (std::size_t i = kept; i < bars.size(); ++i) {
    const std::int64_t key = dedupKey(kind, bars[i].time);
    if (key == lastKey) continue;
    lastKey = key;
    bars[kept++] = bars[i];
  }
  bars.resize(kept);
}

// Reads the file at path, or at the series' own path when path is empty. Its bars are appended to
// any already held, without sorting or de-duplicating.
bool BarSeries::load(const std::string& path, StockId stockId) {
  std::string target = path.empty() ? filePath() : path;
  auto read = readRecordFile<KBar>(target);
  if (!read) {
    // A stock without a file yet still saves its first download there.
    std::lock_guard lock(mutex_);
    filePath_ = target;
    return false;
  }
  std::vector<KBar>& loaded = *read;
  {
    std::lock_guard lock(mutex_);
    filePath_ = target;
    // A stockId of 0 keeps the current id.
    if (stockId != 0) stockId_ = stockId;
    // An empty series takes the read vector by move; otherwise the file's bars go after the held
    // ones.
    if (bars_.get().empty()) {
      bars_.set(std::move(loaded));
    } else {
      std::vector<KBar>& bars = bars_.edit();
      bars.insert(bars.end(), loaded.begin(), loaded.end());
    }
    updateStateLocked();
    hasData_ = true;
  }
  changed_.store(true);
  return true;
}

bool BarSeries::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  // In this file only feed sets dirty_; load, copies and live updates leave it as it was.
  if (!dirty_) return false;
  if (!path.empty()) filePath_ = path;
  // With no path from the argument, from load or from an earlier save, nothing is written.
  if (filePath_.empty()) return false;
  const std::vector<KBar> out = storedBarsLocked();
  // Writes the bars as raw KBar records over the whole file. A failed write leaves dirty_ set, so
  // a later save tries again.
  if (!writeWholeFile(filePath_, out.data(), out.size() * sizeof(KBar))) return false;
  dirty_ = false;
  return true;
}

std::vector<KBar> BarSeries::storedBars() const {
  std::lock_guard lock(mutex_);
  return storedBarsLocked();
}

std::vector<KBar> BarSeries::storedBarsLocked() const {
  // While adjusted, the originals are stored, so adjusted prices are not written.
  const std::vector<KBar>& traded = adjusted_ ? originals_ : bars_.get();
  std::vector<KBar> out;
  out.reserve(traded.size());
  for (const KBar& bar : traded) {
    // For a daily series, only bars stamped at market midnight are written; other daily bars stay
    // in memory but are left out of the file.
    if (kind_ == SeriesKind::Day && !atMarketMidnight(bar.time)) continue;
    out.push_back(bar);
  }
  return out;
}

bool BarSeries::request(bool earlier) {
  // Only daily and five-minute bars are requested; other kinds return false, as does any call
  // while a download is pending.
  if (pending_.load()) return false;
  const bool daily = kind_ == SeriesKind::Day;
  if (!daily && kind_ != SeriesKind::Min5) return false;
  const std::int64_t now = serviceNow();
  std::int64_t begin = 0;
  std::int64_t end = 0;
  {
    std::lock_guard lock(mutex_);
    const bool empty = bars_.get().empty();
    if (!earlier) {
      // A refresh starts at the last held bar, so that bar is fetched again and the feed's
      // ordering lets the fresh copy replace it. An empty series asks for the full history window
      // instead.
      begin = empty ? now - kHistoryWindow : lastTime_;
      end = now + kFutureMargin;
    } else if (historyRequested_ || firstTime_ == 0) {
      if (!empty) return false;
      begin = now - kHistoryWindow;
      end = now + kFutureMargin;
      historyRequested_ = true;
    } else {
      // Otherwise the request covers the window that ends one bar period, a day or five minutes,
      // before the first held bar.
      begin = firstTime_ - kHistoryWindow;
      end = firstTime_ - (daily ? 86400 : 300);
      historyRequested_ = true;
    }
  }
  tracef(daily ? "->下载日线数据 %08X\n" : "->下载五分钟数据 %08X\n", stockId_);
  // Both bounds are clamped to zero from below, since an early first time minus the window can go
  // negative.
  return queueDownload(daily ? REQ_DAY_BARS : REQ_MIN5_BARS, clampTime(begin), clampTime(end));
}

bool BarSeries::feed(StockId, const ByteBuffer* payload) {
  // A payload no longer than its prefix carries no bars.
  if (payload == nullptr || payload->size() <= kPayloadPrefixSize) return false;
  tracef("kline=%d\n", static_cast<int>(payload->size()));
  std::vector<KBar> downloaded;
  // Records are read one after another from the end of the prefix until readRecord returns
  // nothing.
  for (std::size_t offset = kPayloadPrefixSize;; offset += sizeof(WireBar)) {
    auto wire = readRecord<WireBar>(payload->data(), payload->size(), offset);
    if (!wire) break;
    downloaded.push_back(toKBar(*wire));
  }
  if (downloaded.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    // Undoes any adjustment first, so the download merges with traded prices.
    restoreOriginalsLocked();
    // Each downloaded bar goes in front of everything held (the download in reverse), so
    // after the stable sort it comes first among the bars of its key and survives the
    // de-duplication. A download in strictly ascending order is its own stable sort.
    const bool strictlyAscending =
        std::adjacent_find(downloaded.begin(), downloaded.end(),
                           [](const KBar& a, const KBar& b) { return a.time >= b.time; }) == downloaded.end();
    if (!strictlyAscending) {
      // For example, downloaded times 10, 20a, 20b become 20b, 20a, 10 and then sort stably to 10,
      // 20b, 20a, so the later 20 of the download is kept.
      std::reverse(downloaded.begin(), downloaded.end());
      std::stable_sort(downloaded.begin(), downloaded.end(), byTime);
    }
    bars_.set(mergeByTime(std::move(downloaded), bars_.get()));
    dedupLocked();
    updateStateLocked();
    hasData_ = true;
    dirty_ = true;
  }
  changed_.store(true);
  return true;
}

// Returns a copy taken under the lock, so callers can use it while the series keeps changing.
std::vector<KBar> BarSeries::bars() const {
  std::lock_guard lock(mutex_);
  return bars_.get();
}

std::optional<KBar> BarSeries::at(std::size_t index) const {
  std::lock_guard lock(mutex_);
  const std::vector<KBar>& bars = bars_.get();
  // Out-of-range indexes give nullopt.
  if (index >= bars.size()) return std::nullopt;
  return bars[index];
}

bool BarSeries::hasData() const {
  std::lock_guard lock(mutex_);
  return hasData_;
}

bool BarSeries::historyRequested() const {
  std::lock_guard lock(mutex_);
  return historyRequested_;
}

std::uint64_t BarSeries::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

// Replaces the bars outright and drops any adjustment with its originals. hasData_ follows whether
// any bars were given, and dirty_ is left as it was.
void BarSeries::assign(std::vector<KBar> bars) {
  std::lock_guard lock(mutex_);
  originals_.clear();
  adjusted_ = false;
  bars_.set(std::move(bars));
  updateStateLocked();
  hasData_ = count_ > 0;
}

void BarSeries::clear() { assign({}); }

bool BarSeries::copyFrom(BarSeries& source) {
  // Copies only when the source reports a change, and clears that flag at the end, so each change
  // is taken once.
  if (&source == this || !source.changed()) return false;
  source.copyStateTo(*this);
  SharedBars incoming;
  {
    // The source's bars are taken under its own lock, and that lock is released before this
    // series' lock is taken, so the two are never held together.
    std::lock_guard lock(source.mutex_);
    incoming = source.bars_;
  }
  {
    std::lock_guard lock(mutex_);
    restoreOriginalsLocked();
    // The source's bars go first so that a bar the server revised replaces the stale one
    // held here; bars only the copy has (live ones) stay.
    const std::vector<KBar>& from = incoming.get();
    // An empty target that receives ordered bars takes the source's SharedBars as they are instead
    // of merging; otherwise the source bars are merged ahead of the held ones.
    if (bars_.get().empty() && std::is_sorted(from.begin(), from.end(), byTime)) bars_ = incoming;
    else bars_.set(mergeByTime(from, bars_.get()));
    dedupLocked();
    updateStateLocked();
    hasData_ = true;
  }
  source.setChanged(false);
  return true;
}

bool BarSeries::applyQuote(const QuoteSnapshot& quote) {
  // Rejects quotes without a positive open, low and last.
  if (!(quote.open > 0 && quote.low > 0 && quote.last > 0)) return false;
  std::tm day = marketTime(quote.time);
  // The quote becomes a daily bar stamped at market midnight of its trading date.
  KBar bar{static_cast<std::int32_t>(marketMidnight(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday)),
           quote.open, quote.high, quote.low, quote.last, quote.volume, quote.amount};
  std::lock_guard lock(mutex_);
  restoreOriginalsLocked();
  const std::vector<KBar>& held = bars_.get();
  // A last bar of the same date is overwritten, an older last bar gets the new one appended after
  // it, and a quote dated before the last bar is refused.
  if (!held.empty() && dateKey(held.back().time) == dateKey(bar.time)) {
    bars_.edit().back() = bar;
  } else if (!held.empty() && held.back().time >= bar.time) {
    return false;
  } else {
    bars_.edit().push_back(bar);
  }
  updateStateLocked();
  hasData_ = true;
  return true;
}

// Rebuilds today's five-minute bars from ticks, where today is the date of the last tick. Bars
// already dated today are dropped first, then the ticks are grouped by slot, with high, low and
// close following tick.last.
bool BarSeries::applyTicks(const std::vector<TickRecord>& ticks) {
  if (ticks.size() < 2) return false;
  const int today = dateKey(ticks.back().time);
  std::lock_guard lock(mutex_);
  restoreOriginalsLocked();
  std::vector<KBar>& bars = bars_.edit();
  while (!bars.empty() && dateKey(bars.back().time) == today) bars.pop_back();

  bool open = false;
  std::int64_t slot = 0;
  KBar bar{};
  // Tick volume and amount are treated as running totals: a bar's volume is the last total in its
  // slot minus the first. Totals 100, 150 and 180 in one slot give a volume of 80.
  float baseVolume = 0, baseAmount = 0, lastVolume = 0, lastAmount = 0;
  auto closeBar = [&] {
    bar.volume = lastVolume - baseVolume;
    bar.amount = lastAmount - baseAmount;
  };
  auto openBar = [&](const TickRecord& tick, std::int64_t tickSlot) {
    slot = tickSlot;
    bar = KBar{static_cast<std::int32_t>(tickSlot), tick.last, tick.last, tick.last, tick.last, 0, 0};
    baseVolume = lastVolume = tick.volume;
    baseAmount = lastAmount = tick.amount;
    open = true;
  };
  for (const TickRecord& tick : ticks) {
    // Ticks without a positive time, price or volume are skipped.
    if (tick.time <= 0 || tick.last <= 0 || tick.volume <= 0) continue;
    const std::int64_t tickSlot = barSlotTime(tick.time, 5, true);
    if (!open) {
      openBar(tick, tickSlot);
    } else if (tickSlot == slot) {
      bar.close = tick.last;
      bar.high = std::max(bar.high, tick.last);
      bar.low = std::min(bar.low, tick.last);
      lastVolume = tick.volume;
      lastAmount = tick.amount;
    } else {
      // A new slot closes the current bar and opens the next one at this tick.
      closeBar();
      bars.push_back(bar);
      openBar(tick, tickSlot);
    }
  }
  if (open) {
    closeBar();
    // The last bar is added only if it is later than the last bar held.
    if (bars.empty() || bars.back().time < slot) bars.push_back(bar);
  }
  updateStateLocked();
  if (count_ > 0) hasData_ = true;
  // Returns whether any tick was usable.
  return open;
}

void BarSeries::setAdjustedBars(std::vector<KBar> adjusted, AdjustMode mode) {
  std::lock_guard lock(mutex_);
  // The originals are set aside only the first time; adjusting an already adjusted series replaces
  // the shown bars but keeps the traded ones.
  if (!adjusted_) originals_ = bars_.take();
  bars_.set(std::move(adjusted));
  adjusted_ = true;
  adjustMode_ = mode;
  updateStateLocked();
}

void BarSeries::restoreOriginals() {
  std::lock_guard lock(mutex_);
  restoreOriginalsLocked();
  updateStateLocked();
}

void BarSeries::restoreOriginalsLocked() {
  if (!adjusted_) return;
  bars_.set(std::move(originals_));
  // The originals move back into bars_, so originals_ is cleared, and the adjust mode returns to
  // None.
  originals_.clear();
  adjusted_ = false;
  adjustMode_ = AdjustMode::None;
}

bool BarSeries::adjusted() const {
  std::lock_guard lock(mutex_);
  return adjusted_;
}

AdjustMode BarSeries::adjustMode() const {
  std::lock_guard lock(mutex_);
  return adjustMode_;
}

}  // namespace ostrel
