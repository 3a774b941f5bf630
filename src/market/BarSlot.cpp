/*
 * Computes bar interval end times and calendar period groups on the market-local clock. Each
 * function passes a Unix time through marketSeconds and floors it to a day count. daysFromCivil
 * and civilFromDays convert between day counts and Gregorian dates. periodGroup and weekGroup turn
 * a date into a key plus a [begin, end) range of market-local seconds. barSlotTime maps a time of
 * day to the end of its n-minute slot, with session rules for 60 minutes and for live five-minute
 * ticks.
 */
#include "market/BarSlot.h"

#include <algorithm>
#include <ctime>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr std::int64_t kDay = 86400;

constexpr std::int64_t shifted(std::int64_t t) { return marketSeconds(t); }

// Rounds toward negative infinity: floorDiv(-1, 86400) is -1 where plain division gives 0, so a
// negative time falls on the previous day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Unix time of hour:minute on the market-local day of t (hour 24 is the next midnight).
std::int64_t marketLocalTime(std::int64_t t, int hour, int minute) {
  // Hour 24 adds a full day and lands on the next midnight; subtracting kMarketUtcOffset turns the
  // market-local result back into Unix time.
  return floorDiv(shifted(t), kDay) * kDay + hour * 3600 + minute * 60 - kMarketUtcOffset;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
  // Counts years from March so the leap day ends the year. Trace 1970-01-01: y becomes 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  int year, month;  // month 1..12
};

// Year and month of a day count since 1970-01-01 (proleptic Gregorian).
CivilDate civilFromDays(std::int64_t z) {
  // Moves day 0 to 0000-03-01 so that each 146097-day era of 400 years starts in March.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted in the year before, so they get one added back.
  return {static_cast<int>(yoe + era * 400) + (month <= 2), month};
}

// Weekday of a day count, Sunday 0 ... Saturday 6 (1970-01-01 was a Thursday).
int weekdayOfDays(std::int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

PeriodGroup groupOfDays(int key, std::int64_t firstDay, std::int64_t endDay) {
  return PeriodGroup{key, firstDay * kDay, endDay * kDay};
}

}  // namespace

std::int64_t barSlotTime(std::int64_t t, int minutes, bool liveFiveMinute) {
  // Always 0..86399, negative times included, because the day is taken with floorDiv.
  const std::int64_t secondOfDay = shifted(t) - floorDiv(shifted(t), kDay) * kDay;
  int hour = static_cast<int>(secondOfDay / 3600);
  int m = static_cast<int>(secondOfDay % 3600 / 60);
  if (minutes == 60) {
    const int v = hour * 100 + m;
    // A time up to and including a boundary minute goes to it, with seconds ignored: 10:30:59 goes
    // to 10:30, 10:31 to 11:30, and anything after 14:00 to 15:00.
    if (v <= 1030) return marketLocalTime(t, 10, 30);
    if (v <= 1130) return marketLocalTime(t, 11, 30);
    if (v <= 1400) return marketLocalTime(t, 14, 0);
    return marketLocalTime(t, 15, 0);
  }
  if (minutes != 5 && minutes != 10 && minutes != 15 && minutes != 30) {
    // Other minute counts round down to a multiple; 0 or a negative count keeps the minute as it
    // is.
    if (minutes > 0) m -= m % minutes;
    return marketLocalTime(t, hour, m);
  }
  if (liveFiveMinute && minutes == 5 && hour == 15) return marketLocalTime(t, 15, 0);
  while (m % minutes != 0) m = m / 5 * 5 + 5;
  // Minute 56 with a 30-minute slot rounds to 60, which becomes hour + 1 at minute 0.
  if (m == 60) {
    ++hour;  // hour 24 is the next midnight
    m = 0;
  }
  // Only hour 9 is clamped, so 09:00 becomes 09:35 but a tick at 08:50 keeps its own 08:50 slot.
  if (liveFiveMinute && minutes == 5 && hour == 9 && m < 35) m = 35;
  return marketLocalTime(t, hour, m);
}

YearDays yearDaysOf(std::int64_t day) {
  const int year = civilFromDays(day).year;
  return YearDays{year, daysFromCivil(year, 1, 1), daysFromCivil(year + 1, 1, 1)};
}

// Weeks run Sunday to Saturday; week 1 runs from 1 January to the first Saturday, and a
// week that spans the year end is cut in two.
PeriodGroup weekGroup(const YearDays& year, std::int64_t day) {
  // f runs from 1 (Sunday) to 7 (Saturday) for 1 January, so week 1 holds 8 - f days: 1 January on
  // a Thursday gives f = 5 and a week 1 of Thursday to Saturday.
  const int f = weekdayOfDays(year.first) + 1;
  const int d = static_cast<int>(day - year.first);
  if (d < 8 - f) return groupOfDays(year.year * 100 + 1, year.first, year.first + 8 - f);
  // With f = 5, day d = 3 (the first Sunday) gives (3 + 5 - 8) / 7 + 2 = week 2, starting at
  // year.first + 3.
  const int w = (d + f - 8) / 7 + 2;
  const std::int64_t first = year.first + 8 - f + 7 * static_cast<std::int64_t>(w - 2);
  // Clipping at year.end cuts the last week at 31 December; the rest of it falls into week 1 of
  // the next year.
  return groupOfDays(year.year * 100 + w, first, std::min(first + 7, year.end));
}

PeriodGroup periodGroup(SeriesKind kind, std::int64_t t) {
  const std::int64_t day = floorDiv(shifted(t), kDay);
  const CivilDate date = civilFromDays(day);
  switch (kind) {
    case SeriesKind::Week: return weekGroup(yearDaysOf(day), day);
    case SeriesKind::Month: {
      const bool december = date.month == 12;
      return groupOfDays(date.year * 100 + date.month, daysFromCivil(date.year, date.month, 1),
                         daysFromCivil(december ? date.year + 1 : date.year, december ? 1 : date.month + 1, 1));
    }
    case SeriesKind::Quarter: {
      // Quarter 0 is January to March, so Q1 of 2024 is key 202400; quarter 3 ends at 1 January of
      // the next year.
      const int quarter = (date.month - 1) / 3;
      const bool last = quarter == 3;
      return groupOfDays(date.year * 100 + quarter, daysFromCivil(date.year, quarter * 3 + 1, 1),
                         daysFromCivil(last ? date.year + 1 : date.year, last ? 1 : quarter * 3 + 4, 1));
    }
    // Year and every kind without its own case group by the whole calendar year.
    default: return groupOfDays(date.year, daysFromCivil(date.year, 1, 1), daysFromCivil(date.year + 1, 1, 1));
  }
}

int weekKey(std::int64_t t) { return periodGroup(SeriesKind::Week, t).key; }
int monthKey(std::int64_t t) { return periodGroup(SeriesKind::Month, t).key; }
int quarterKey(std::int64_t t) { return periodGroup(SeriesKind::Quarter, t).key; }
int yearKey(std::int64_t t) { return periodGroup(SeriesKind::Year, t).key; }

int minutesOfKind(SeriesKind kind) {
  switch (kind) {
    case SeriesKind::Min5: return 5;
    case SeriesKind::Min10: return 10;
    case SeriesKind::Min15: return 15;
    case SeriesKind::Min30: return 30;
    case SeriesKind::Min60: return 60;
    default: return 0;
  }
}

}  // namespace ostrel
