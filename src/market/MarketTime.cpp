/*
 * Converts Unix times to market-local (UTC+8) calendar values, to slots on the intraday chart
 * axis, and to text. marketTime is the base the others build on: dateKey reads its date, the two
 * slot functions read its hour and minute through marketMinuteOfDay, and formatTime takes its
 * weekday from it. marketMidnight applies the shift in the other direction, from a market-local
 * date back to Unix time.
 */
#include "market/MarketTime.h"

namespace ostrel {
namespace {

int marketMinuteOfDay(std::int64_t t) {
  std::tm tm = marketTime(t);
  return tm.tm_hour * 60 + tm.tm_min;
}

// Minutes of day at the session boundaries.
constexpr int kAuctionStart = 555;    // 09:15
constexpr int kMorningOpen = 570;     // 09:30
constexpr int kMorningClose = 690;    // 11:30
constexpr int kAfternoonOpen = 780;   // 13:00
constexpr int kAfternoonClose = 900;  // 15:00
constexpr int kAfternoonOffset = 659; // 13:01 is slot 122

}  // namespace

std::tm marketTime(std::int64_t t) {
  // Times at or below 0 skip the +8 hour shift, so 0 and -1 both give 1970-01-01 00:00.
  if (t == -1) t = 0;
  if (t > 0) t += kMarketUtcOffset;
  std::time_t shifted = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  return tm;
}

int dateKey(std::int64_t t) {
  std::tm tm = marketTime(t);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int minuteSlot(std::int64_t t) {
  int m = marketMinuteOfDay(t);
  if (m < kMorningOpen) return 0;
  // Example: 10:00 is minute 600, which gives slot 30, and 11:30 gives 120. Every minute from
  // 11:31 through 13:00 gives 121, and 14:00 (minute 840) gives 181.
  if (m <= kMorningClose) return m - kMorningOpen;
  if (m <= kAfternoonOpen) return 121;
  if (m <= kAfternoonClose) return m - kAfternoonOffset;
  return 241;
}

int auctionMinuteSlot(std::int64_t t) {
  int m = marketMinuteOfDay(t);
  if (m < kAuctionStart) return -15;
  // 09:15 (minute 555) gives -15 and 09:29 gives -1. From 09:30 on, the result equals minuteSlot.
  if (m < kMorningOpen) return m - kMorningOpen;
  return minuteSlot(t);
}

std::string formatTime(std::int64_t t, const char* strftimeFormat, bool withWeekday) {
  if (strftimeFormat == nullptr || *strftimeFormat == '\0') return {};
  // The format uses the machine's time zone, while the weekday appended below uses market-local
  // time, so near midnight the two can name different days.
  std::time_t local = static_cast<std::time_t>(t == -1 ? 0 : t);
  std::tm tm{};
  localtime_r(&local, &tm);
  char buffer[256];
  std::size_t n = std::strftime(buffer, sizeof buffer, strftimeFormat, &tm);
  std::string text(buffer, n);
  if (withWeekday) {
    static const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    text += kWeekdays[marketTime(t).tm_wday];
  }
  return text;
}

std::int64_t marketMidnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // timegm reads the fields as UTC. Subtracting eight hours gives the instant of market midnight,
  // which is 16:00 UTC of the day before.
  return static_cast<std::int64_t>(timegm(&tm)) - kMarketUtcOffset;
}

}  // namespace ostrel
