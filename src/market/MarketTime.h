#pragma once
// Market-local time is UTC+8 whatever the machine's time zone.
#include <cstdint>
#include <ctime>
#include <string>

namespace ostrel {

inline constexpr std::int64_t kMarketUtcOffset = 28800;
inline constexpr int kMinuteSlotsPerDay = 242;  // slots 0..241

// Broken-down market-local time: -1 is read as 0; times above 0 are shifted by +8 hours.
std::tm marketTime(std::int64_t t);

// year * 10000 + month * 100 + day of marketTime(t).
int dateKey(std::int64_t t);

// Slot on the intraday axis: 0 up to 09:30, 0..120 to 11:30, 121 over the midday break,
// 122..241 in the afternoon, 241 after 15:00.
int minuteSlot(std::int64_t t);

// As minuteSlot, but the opening-auction minutes give -15..-1 (-15 before 09:15).
int auctionMinuteSlot(std::int64_t t);

// strftime of the machine-local time of t ("" for an empty format); withWeekday appends
// the weekday of the market-local date ("星期日".."星期六"). UTF-8.
std::string formatTime(std::int64_t t, const char* strftimeFormat, bool withWeekday = false);

// Unix time of market-local midnight of the given date.
std::int64_t marketMidnight(int year, int month, int day);

}  // namespace ostrel
