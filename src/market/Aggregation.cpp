#include "market/Aggregation.h"

#include <algorithm>

#include "market/BarSlot.h"

namespace ostrel {
namespace {

std::int64_t groupKey(SeriesKind kind, std::int32_t time) {
  switch (kind) {
    case SeriesKind::Week: return weekKey(time);
    case SeriesKind::Month: return monthKey(time);
    case SeriesKind::Quarter: return quarterKey(time);
    case SeriesKind::Year: return yearKey(time);
    default: return barSlotTime(time, minutesOfKind(kind));
  }
}

}  // namespace

SeriesKind baseKindOf(SeriesKind kind) {
  switch (kind) {
    case SeriesKind::Week:
    case SeriesKind::Month:
    case SeriesKind::Quarter:
    case SeriesKind::Year: return SeriesKind::Day;
    case SeriesKind::Min10:
    case SeriesKind::Min15:
    case SeriesKind::Min30:
    case SeriesKind::Min60: return SeriesKind::Min5;
    default: return kind;
  }
}

bool isDerivedKind(SeriesKind kind) { return baseKindOf(kind) != kind; }

std::vector<KBar> aggregateBars(const std::vector<KBar>& base, SeriesKind derivedKind) {
  std::vector<KBar> out;
  const bool minuteKind = baseKindOf(derivedKind) == SeriesKind::Min5;
  bool open = false;
  std::int64_t runKey = 0;
  KBar run{};
  for (const KBar& bar : base) {
    if (minuteKind && bar.time <= 0) continue;
    const std::int64_t key = groupKey(derivedKind, bar.time);
    if (open && key == runKey) {
      run.time = bar.time;
      run.high = std::max(run.high, bar.high);
      run.low = std::min(run.low, bar.low);
      run.close = bar.close;
      run.volume += bar.volume;
      run.amount += bar.amount;
      continue;
    }
    if (open) out.push_back(run);
    run = bar;
    runKey = key;
    open = true;
  }
  if (open) out.push_back(run);
  return out;
}

}  // namespace ostrel
