/*
 * Combines base bars into derived-period bars by walking them in order and merging each run of
 * consecutive bars that share a group key. GroupKeys turns a bar time into that key. Minute kinds
 * slot the time by the kind's minutes, while week, month, quarter and year kinds use calendar
 * groups and cache the last group and year.
 */
#include "market/Aggregation.h"

#include <algorithm>

#include "market/BarSlot.h"

namespace ostrel {
namespace {

// Group keys of a walk over bars. Day-based keys are remembered with the span of time they
// cover, so ascending bars need the calendar only when they leave a group.
class GroupKeys {
 public:
  explicit GroupKeys(SeriesKind kind)
      : kind_(kind), dayBased_(baseKindOf(kind) == SeriesKind::Day && kind != SeriesKind::Day) {}
  std::int64_t of(std::int32_t time) {
    if (!dayBased_) return barSlotTime(time, minutesOfKind(kind_));
    // A time inside the cached group's span reuses its key without consulting the calendar.
    if (known_ && group_.contains(marketSeconds(time))) return group_.key;
    if (kind_ == SeriesKind::Week) {
      const std::int64_t day = marketUnits<kSecondsPerDay>(time);
      // The year's days are looked up again only when the day falls outside the cached year.
      if (!year_.contains(day)) year_ = yearDaysOf(day);
      group_ = weekGroup(year_, day);
    } else {
      group_ = periodGroup(kind_, time);
    }
    known_ = true;
    return group_.key;
  }

 private:
  SeriesKind kind_;
  bool dayBased_;
  PeriodGroup group_;
  YearDays year_;  // of the last week group
  bool known_ = false;
};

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
  GroupKeys keys(derivedKind);
  bool open = false;
  std::int64_t runKey = 0;
  KBar run{};
  for (const KBar& bar : base) {
    // Non-positive times are skipped only for minute kinds; day-based kinds group them like any
    // other bar.
    if (minuteKind && bar.time <= 0) continue;
    const std::int64_t key = keys.of(bar.time);
    // A key is compared only with the current run's key, so a key that comes back after a
    // different one starts a new bar.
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
    // The run starts as a copy of its first bar, which keeps that bar's open.
    run = bar;
    runKey = key;
    open = true;
  }
  if (open) out.push_back(run);
  return out;
}

}  // namespace ostrel
