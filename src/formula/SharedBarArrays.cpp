/*
 * Splits bars into one float array per field plus dates, and caches those arrays for the last
 * FormulaData seen. All callers share one instance, and a mutex guards the cache.
 */
#include "formula/SharedBarArrays.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// A raw byte comparison of whole KBar records.
bool sameBars(const KBar* a, const KBar* b, std::size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(KBar)) == 0;
}

}  // namespace

void BarArrays::fill(const std::vector<KBar>& bars) {
  const std::size_t n = bars.size();
  for (auto* v : {&high, &open, &low, &close, &volume, &amount}) v->resize(n);
  // Dates whose stored time still matches the bar's time are not converted again.
  const std::size_t datesKept = std::min(n, date.size());
  date.resize(n);
  dateTimes.resize(n);
  const KBar* b = bars.data();
  // Dates apart: their loop has a branch, the others none, so those can be vectorized.
  float* __restrict h = high.data();
  float* __restrict o = open.data();
  float* __restrict l = low.data();
  float* __restrict c = close.data();
  float* __restrict v = volume.data();
  float* __restrict a = amount.data();
  for (std::size_t i = 0; i < n; ++i) {
    h[i] = b[i].high;
    o[i] = b[i].open;
    l[i] = b[i].low;
    c[i] = b[i].close;
    v[i] = b[i].volume;
    // Amount is stored scaled by 1000.
    a[i] = b[i].amount * 1000.0f;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i < datesKept && dateTimes[i] == b[i].time) continue;
    date[i] = formulaDate(b[i].time);
    dateTimes[i] = b[i].time;
  }
}

std::shared_ptr<const BarArrays> SharedBarArrays::arraysOf(const FormulaData& data) {
  static const std::vector<KBar> kNoBars;
  const std::vector<KBar>& bars = data.bars ? *data.bars : kNoBars;
  std::lock_guard lock(mutex_);
  const std::size_t n = bars.size();
  // A cheap test: same data, same bar count, and the same first and last bar. The full comparison
  // runs only after markChanged.
  bool same = arrays_ && data == data_ && n == bars_.size() &&
              (n == 0 || (sameBars(&bars.front(), &bars_.front(), 1) && sameBars(&bars.back(), &bars_.back(), 1)));
  if (same && changed_) same = sameBars(bars.data(), bars_.data(), n);
  changed_ = false;
  if (same) return arrays_;
  // Arrays nobody else holds are filled again in place, keeping their memory and dates.
  if (!arrays_ || arrays_.use_count() > 1) arrays_ = std::make_shared<BarArrays>();
  arrays_->fill(bars);
  data_ = data;
  bars_.assign(bars.begin(), bars.end());
  return arrays_;
}

void SharedBarArrays::markChanged() {
  std::lock_guard lock(mutex_);
  // Forces the next arraysOf to compare every bar.
  changed_ = true;
}

}  // namespace ostrel
