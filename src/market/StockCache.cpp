/*
 * Holds and coordinates every series of one stock. The daily and five-minute base series feed
 * eight derived series, which are rebuilt lazily when the base's revision moves, and the ticks
 * feed the intraday minutes once they are marked stale. A wish word collects the downloads that
 * issueRequests sends in one round. View copies take the base series from a source cache without a
 * data source or owner, and they add today's live bar of the current period after each refresh.
 * Separate mutexes guard the intraday rebuild, the identity and finance, the derived rebuilds and
 * the wish list.
 */
#include "market/StockCache.h"

#include <chrono>
#include <thread>

#include "market/Aggregation.h"
#include "market/GapAdjustSettings.h"
#include "market/PriceAdjustment.h"

namespace ostrel {
namespace {

// The order matters: derived_[i] is built with kDerivedKinds[i], and derivedOf finds a kind by the
// same index.
constexpr SeriesKind kDerivedKinds[8] = {SeriesKind::Week,  SeriesKind::Month, SeriesKind::Quarter,
                                         SeriesKind::Year,  SeriesKind::Min10, SeriesKind::Min15,
                                         SeriesKind::Min30, SeriesKind::Min60};

// The wait is bounded at 40 checks of 50 ms, about 2 s. It returns as soon as nothing is pending
// and carries on even if a request still is.
void waitWhilePending(const DataSeries& series) {
  for (int i = 0; i < StockCache::kPendingChecks && series.isPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(StockCache::kPendingCheckMs));
}

}  // namespace

StockCache::StockCache(StockId id, DataSource* source, SeriesOwner* owner)
    : id_(id),
      daily_(SeriesKind::Day, id),
      min5_(SeriesKind::Min5, id),
      ticks_(id),
      f10_(id),
      derived_{Derived{BarSeries(kDerivedKinds[0], id)}, Derived{BarSeries(kDerivedKinds[1], id)},
               Derived{BarSeries(kDerivedKinds[2], id)}, Derived{BarSeries(kDerivedKinds[3], id)},
               Derived{BarSeries(kDerivedKinds[4], id)}, Derived{BarSeries(kDerivedKinds[5], id)},
               Derived{BarSeries(kDerivedKinds[6], id)}, Derived{BarSeries(kDerivedKinds[7], id)}} {
  // Only the four base series get the source; the diagnosis gets none here.
  daily_.setSource(source);
  min5_.setSource(source);
  ticks_.setSource(source);
  f10_.setSource(source);
  setOwner(owner);
  info_.id = id;
}

StockCache::~StockCache() {
  // Every series stops accepting before any wait, so no download lands during the waits or the
  // saves.
  for (DataSeries* series : {static_cast<DataSeries*>(&daily_), static_cast<DataSeries*>(&min5_),
                             static_cast<DataSeries*>(&ticks_), static_cast<DataSeries*>(&f10_)}) {
    series->stopAccepting();
  }
  for (const DataSeries* series : {static_cast<const DataSeries*>(&daily_), static_cast<const DataSeries*>(&min5_),
                                   static_cast<const DataSeries*>(&ticks_), static_cast<const DataSeries*>(&f10_)}) {
    waitWhilePending(*series);
  }
  daily_.save({});
  min5_.save({});
  ticks_.save(ticks_.filePath());
  f10_.save(f10_.filePath());
}

void StockCache::loadFiles(const DataTree& tree) {
  daily_.load(tree.dayFile(id_), id_);
  min5_.load(tree.min5File(id_), id_);
  ticks_.load(tree.tickFile(id_), id_);
  f10_.load(tree.f10File(id_), id_);
  diagnosis_.load(tree.diagFile(id_));
}

const IntradaySeries& StockCache::intraday() {
  std::lock_guard lock(intradayMutex_);
  // The rebuild runs only when the intraday minutes are flagged stale. The flag starts true and is
  // set again when a refresh copies new ticks.
  if (intradayStale_) {
    intraday_.rebuild(ticks_.ticks(), ticks_.snapshot());
    intradayStale_ = false;
  }
  return intraday_;
}

void StockCache::bindInfo(const StockInfo& info) {
  std::lock_guard lock(quoteMutex_);
  info_ = info;
}

void StockCache::setFinance(std::optional<FinanceRecord> finance) {
  std::lock_guard lock(quoteMutex_);
  finance_ = std::move(finance);
}

QuoteObject StockCache::quoteObject() const {
  QuoteObject quote;
  {
    std::lock_guard lock(quoteMutex_);
    // Info and finance are copied under one lock so that they match; the snapshot is added only
    // once ticks exist.
    quote.info = info_;
    quote.finance = finance_;
  }
  if (ticks_.hasTicks()) {
    quote.snapshot = ticks_.snapshot();
    quote.hasSnapshot = true;
  }
  return quote;
}

std::optional<float> StockCache::volumeRatio(int n) const {
  return ostrel::volumeRatio(ticks_.snapshot(), daily_.bars(), n);
}

StockCache::Derived* StockCache::derivedOf(SeriesKind kind) {
  // This is a linear search of the eight kinds. Day, Min5 and any other kind give nullptr.
  for (std::size_t i = 0; i < derived_.size(); ++i)
    if (kDerivedKinds[i] == kind) return &derived_[i];
  return nullptr;
}

void StockCache::rebuild(Derived& derived) {
  BarSeries& base = baseKindOf(derived.series.kind()) == SeriesKind::Day ? daily_ : min5_;
  // The revision is read before aggregating, so a base that changes during the build leaves
  // builtFrom behind, and the next call rebuilds again.
  const std::uint64_t revision = base.revision();
  const SeriesKind kind = derived.series.kind();
  derived.series.assign(base.withBars([kind](const std::vector<KBar>& bars) { return aggregateBars(bars, kind); }));
  derived.builtFrom = revision;
  derived.built = true;
}

BarSeries& StockCache::seriesOfKind(SeriesKind kind) {
  if (kind == SeriesKind::Min5) return min5_;
  Derived* derived = derivedOf(kind);
  // Any kind without a derived slot, Day included, gets the daily series.
  if (derived == nullptr) return daily_;
  std::lock_guard lock(derivedMutex_);
  const BarSeries& base = baseKindOf(kind) == SeriesKind::Day ? daily_ : min5_;
  // The check and the rebuild run under derivedMutex_, so concurrent callers do not aggregate the
  // same series twice.
  if (!derived->built || derived->builtFrom != base.revision()) rebuild(*derived);
  return derived->series;
}

BarSeries& StockCache::series(int period) {
  setPeriod(period);
  const SeriesKind kind = seriesKindOfPeriod(period);
  if (baseKindOf(kind) == SeriesKind::Day && daily_.count() == 0) {
    std::lock_guard lock(wishMutex_);
    // This replaces the whole wish word, so wishes not yet issued are dropped in favour of daily
    // bars alone.
    wanted_ = kWantDaily;
  }
  return seriesOfKind(kind);
}

void StockCache::setWanted(std::uint32_t flags, bool earlier) {
  std::lock_guard lock(wishMutex_);
  wanted_ = flags;
  wantEarlier_ = earlier;
}

std::uint32_t StockCache::wanted() const {
  std::lock_guard lock(wishMutex_);
  return wanted_;
}

void StockCache::issueRequests() {
  std::uint32_t flags;
  bool earlier;
  {
    std::lock_guard lock(wishMutex_);
    // The flags are taken and cleared under the lock, and the requests go out after it is
    // released, so a wish set meanwhile waits for the next round.
    flags = wanted_;
    earlier = wantEarlier_;
    wanted_ = 0;
  }
  if (flags & kWantDaily) daily_.request(earlier);
  if (flags & kWantMin5) min5_.request(earlier);
  if (flags & kWantF10) f10_.request(earlier);
  if (flags & kWantTicks) ticks_.request(earlier);
  if (flags & kWantDiagnosis) diagnosis_.request(earlier);
}

bool StockCache::isBusy() const {
  // The diagnosis is not counted as busy.
  return daily_.isPending() || min5_.isPending() || ticks_.isPending() || f10_.isPending();
}

void StockCache::setOwner(SeriesOwner* owner) {
  daily_.setOwner(owner);
  min5_.setOwner(owner);
  ticks_.setOwner(owner);
  f10_.setOwner(owner);
}

void StockCache::markChanged() {
  daily_.setChanged(true);
  min5_.setChanged(true);
  ticks_.setChanged(true);
  f10_.setChanged(true);
}

std::unique_ptr<StockCache> StockCache::makeViewCopy(StockCache& source, int period) {
  // With no source and no owner the copy never downloads. The period is set before refreshing so
  // that the live update targets the right base.
  auto copy = std::make_unique<StockCache>(source.id(), nullptr, nullptr);
  copy->setPeriod(period);
  copy->refreshFrom(source, SeriesKind::Day);
  copy->refreshFrom(source, SeriesKind::Min5);
  copy->refreshFrom(source, SeriesKind::Ticks);
  copy->refreshFrom(source, SeriesKind::F10);
  copy->diagnosis_ = source.diagnosis_;
  {
    // scoped_lock takes both mutexes together, so a concurrent copy in the opposite direction
    // cannot deadlock.
    std::scoped_lock lock(copy->quoteMutex_, source.quoteMutex_);
    copy->info_ = source.info_;
    copy->finance_ = source.finance_;
  }
  // The flag is set only after the copies, so the refreshes above skip their live updates; the
  // single call that follows adds today's bar once.
  copy->viewCopy_ = true;
  copy->applyLiveUpdate();
  return copy;
}

bool StockCache::refreshFrom(StockCache& source, SeriesKind kind) {
  bool copied = false;
  switch (kind) {
    case SeriesKind::Day: copied = daily_.copyFrom(source.daily_); break;
    case SeriesKind::Min5: copied = min5_.copyFrom(source.min5_); break;
    // F10 returns at once and never triggers a live update.
    case SeriesKind::F10: return f10_.copyFrom(source.f10_);
    case SeriesKind::Ticks: {
      copied = ticks_.copyFrom(source.ticks_);
      if (copied) {
        std::lock_guard lock(intradayMutex_);
        // New ticks mark the intraday minutes stale, so the next intraday() rebuilds them.
        intradayStale_ = true;
      }
      break;
    }
    default: return false;
  }
  if (copied && viewCopy_) applyLiveUpdate();
  return copied;
}

void StockCache::setPeriod(int period) {
  // exchange yields the old period atomically. Moving within the minute or the day-based group
  // keeps the same base, so no update is needed.
  const int previous = period_.exchange(period);
  if (viewCopy_ && isMinutePeriod(previous) != isMinutePeriod(period)) applyLiveUpdate();
}

void StockCache::applyLiveUpdate() {
  if (isMinutePeriod(period())) applyLiveTicks(ticks_.ticks());
  else applyLiveQuote(ticks_.snapshot());
}

bool StockCache::applyLiveQuote(const QuoteSnapshot& quote) {
  if (isMinutePeriod(period())) return false;
  if (!daily_.applyQuote(quote)) return false;
  // Calling series with the unchanged period rebuilds the current derived series without setPeriod
  // starting another live update.
  series(period());
  return true;
}

void StockCache::applyAdjustment(int period, const std::vector<ExRightsRecord>& events, AdjustMode mode) {
  BarSeries& base = isMinutePeriod(period) ? min5_ : daily_;
  // The traded bars are restored first, so adjustments never stack; None stops with the traded
  // bars.
  if (base.adjusted()) base.restoreOriginals();
  if (mode == AdjustMode::None) return;
  const std::vector<KBar> traded = base.bars();
  if (traded.empty()) return;
  const GapAdjustSettings& settings = *GapAdjustSettings::instance();
  // The percent setting becomes a fraction: 5 gives 0.05.
  const GapRule gap{settings.startDate(), static_cast<float>(settings.gapPercent()) / 100.0f};
  base.setAdjustedBars(mode == AdjustMode::Backward ? adjustBackward(traded, events, gap)
                                                    : adjustForward(traded, events, gap),
                       mode);
}

bool StockCache::applyLiveTicks(const std::vector<TickRecord>& ticks) {
  if (!isMinutePeriod(period())) return false;
  // With fewer than two ticks nothing is applied and the call returns false.
  if (ticks.size() < 2) return false;
  min5_.applyTicks(ticks);
  series(period());
  return true;
}

}  // namespace ostrel
