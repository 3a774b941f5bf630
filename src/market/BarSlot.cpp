#include "market/BarSlot.h"

#include <ctime>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

std::int64_t marketLocalTime(const std::tm& tm, int hour, int minute) {
  std::tm slot = tm;
  slot.tm_hour = hour;
  slot.tm_min = minute;
  slot.tm_sec = 0;
  slot.tm_isdst = 0;
  return static_cast<std::int64_t>(timegm(&slot)) - kMarketUtcOffset;
}

bool isMinuteKind(SeriesKind kind) { return kind >= SeriesKind::Min5 && kind <= SeriesKind::Min60; }

}  // namespace

std::int64_t barSlotTime(std::int64_t t, int minutes, bool liveFiveMinute) {
  std::tm tm = marketTime(t);
  int hour = tm.tm_hour;
  int m = tm.tm_min;
  if (minutes == 60) {
    const int v = hour * 100 + m;
    if (v <= 1030) return marketLocalTime(tm, 10, 30);
    if (v <= 1130) return marketLocalTime(tm, 11, 30);
    if (v <= 1400) return marketLocalTime(tm, 14, 0);
    return marketLocalTime(tm, 15, 0);
  }
  if (minutes != 5 && minutes != 10 && minutes != 15 && minutes != 30) {
    if (minutes > 0) m -= m % minutes;
    return marketLocalTime(tm, hour, m);
  }
  if (liveFiveMinute && minutes == 5 && hour == 15) return marketLocalTime(tm, 15, 0);
  while (m % minutes != 0) m = m / 5 * 5 + 5;
  if (m == 60) {
    ++hour;  // hour 24 rolls over into the next day through timegm
    m = 0;
  }
  if (liveFiveMinute && minutes == 5 && hour == 9 && m < 35) m = 35;
  return marketLocalTime(tm, hour, m);
}

int weekKey(std::int64_t t) {
  std::tm tm = marketTime(t);
  const int year = tm.tm_year + 1900;
  const std::int64_t newYear = marketMidnight(year, 1, 1);
  const int firstWeekday = marketTime(newYear).tm_wday;
  const std::int64_t seconds = (t == -1 ? 0 : t) - newYear;
  const int d = static_cast<int>(seconds / 86400);
  const int f = firstWeekday + 1;
  const int w = d < 8 - f ? 1 : (d + f - 8) / 7 + 2;
  return year * 100 + w;
}

int monthKey(std::int64_t t) {
  std::tm tm = marketTime(t);
  return (tm.tm_year + 1900) * 100 + tm.tm_mon + 1;
}

int quarterKey(std::int64_t t) {
  std::tm tm = marketTime(t);
  return (tm.tm_year + 1900) * 100 + tm.tm_mon / 3;
}

int yearKey(std::int64_t t) { return marketTime(t).tm_year + 1900; }

std::int64_t dedupKey(SeriesKind kind, std::int64_t t) {
  std::tm tm = marketTime(t);
  const std::int64_t date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  if (isMinuteKind(kind)) return date * 10000 + tm.tm_hour * 100 + tm.tm_min;
  return date;
}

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
