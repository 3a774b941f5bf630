#pragma once
// Interval end times and grouping keys of bars. All of them follow the market-local clock
// (UTC+8), so a machine in another zone files bars under the same days and minutes.
#include <cstdint>

#include "market/MarketTime.h"
#include "market/MarketTypes.h"

namespace ostrel {

// End time of the n-minute bar that a time falls into (n = 5, 10, 15, 30, 60). With
// liveFiveMinute set, the five-minute rules for ticks apply: anything before 09:35 goes to
// 09:35 and anything in hour 15 to 15:00.
std::int64_t barSlotTime(std::int64_t t, int minutes, bool liveFiveMinute = false);

// Group keys of the day-based periods: week Y*100+w (weeks run Sunday to Saturday, week 1
// ends on the first Saturday of the year), month Y*100+m, quarter Y*100+(0..3), year Y.
int weekKey(std::int64_t t);
int monthKey(std::int64_t t);
int quarterKey(std::int64_t t);
int yearKey(std::int64_t t);

// The group of a day-based period (Week, Month, Quarter, Year) that t falls into: its key
// and the market-local seconds [begin, end) that share it. A walk over ascending bars
// does the calendar arithmetic once per group and only compares times within it.
struct PeriodGroup {
  int key = 0;
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool contains(std::int64_t seconds) const { return seconds >= begin && seconds < end; }
};
PeriodGroup periodGroup(SeriesKind kind, std::int64_t t);

// A calendar year as day numbers since 1970-01-01, [first, end): week groups of days in
// the same year need no further calendar arithmetic.
struct YearDays {
  int year = 0;
  std::int64_t first = 0;
  std::int64_t end = 0;
  bool contains(std::int64_t day) const { return day >= first && day < end; }
};
YearDays yearDaysOf(std::int64_t day);
PeriodGroup weekGroup(const YearDays& year, std::int64_t day);

// The market-local clock of t in seconds: -1 reads as 0, later times are shifted to UTC+8.
// Every key here is a function of this value alone.
constexpr std::int64_t marketSeconds(std::int64_t t) {
  return t == -1 ? 0 : t > 0 ? t + kMarketUtcOffset : t;
}

inline constexpr std::int64_t kSecondsPerMinute = 60;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// Whole units of market-local time since 1970 (days for kSecondsPerDay), rounded down.
template <std::int64_t Unit>
constexpr std::int64_t marketUnits(std::int64_t t) {
  const std::int64_t s = marketSeconds(t);
  return s / Unit - (s % Unit < 0 ? 1 : 0);
}

// Two bars are the same record of a series when these keys match: the market-local date
// for daily bars, the market-local date, hour and minute for every minute kind.
inline std::int64_t dedupKey(SeriesKind kind, std::int64_t t) {
  return kind >= SeriesKind::Min5 && kind <= SeriesKind::Min60 ? marketUnits<kSecondsPerMinute>(t)
                                                                  : marketUnits<kSecondsPerDay>(t);
}

// Minutes of a minute kind (5 for Min5 ... 60 for Min60), 0 for the other kinds.
int minutesOfKind(SeriesKind kind);

}  // namespace ostrel
