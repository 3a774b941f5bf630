/*
 * Decides which market-local dates trade and lists them. Weekends are closed, as are 1 January,
 * 1–5 May, 1–7 October, one day at Qingming, and the lunar new year week from a table. sessionDay
 * steps back from a moment to the latest trading date that has reached its auction. tradingDays
 * collects the trading dates in a calendar span ending at that date. Dates are handled as
 * market-local midnights through marketMidnight and marketTime.
 */
#include "server/demo/TradingCalendar.h"

#include <algorithm>
#include <iterator>

#include "market/MarketTime.h"

namespace ostrel::demo {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr int kAuctionStartMinute = 9 * 60 + 15;

struct MonthDay {
  int year, month, day;
};

// Lunar new year's day; the exchanges close from its eve for a week.
constexpr MonthDay kSpringFestival[] = {
    {2010, 2, 14}, {2011, 2, 3},  {2012, 1, 23}, {2013, 2, 10}, {2014, 1, 31}, {2015, 2, 19}, {2016, 2, 8},
    {2017, 1, 28}, {2018, 2, 16}, {2019, 2, 5},  {2020, 1, 25}, {2021, 2, 12}, {2022, 2, 1},  {2023, 1, 22},
    {2024, 2, 10}, {2025, 1, 29}, {2026, 2, 17}, {2027, 2, 6},  {2028, 1, 26}, {2029, 2, 13}, {2030, 2, 3},
    {2031, 1, 23}, {2032, 2, 11}, {2033, 1, 31}, {2034, 2, 19}, {2035, 2, 8},  {2036, 1, 28}, {2037, 2, 15},
    {2038, 2, 4},  {2039, 1, 24}, {2040, 2, 12}};

MonthDay dateOf(std::int64_t midnight) {
  const std::tm tm = marketTime(midnight);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int weekdayOf(std::int64_t midnight) { return marketTime(midnight).tm_wday; }

// Closed from the eve through five days after new year's day. For 2024-02-10 that is 02-09 to
// 02-15. Years not in the table fall back to 5 February.
bool inSpringFestival(std::int64_t midnight, int year) {
  MonthDay festival{year, 2, 5};  // a plausible date outside the table
  for (const auto& entry : kSpringFestival) {
    if (entry.year == year) festival = entry;
  }
  const std::int64_t newYear = marketMidnight(festival.year, festival.month, festival.day);
  return midnight >= newYear - kDay && midnight <= newYear + 5 * kDay;
}

// Qingming falls on 4 or 5 April; the weekday next to it closes.
bool isQingming(const MonthDay& date, int weekday) {
  if (date.month != 4) return false;
  const int anchorWeekday = weekdayOf(marketMidnight(date.year, 4, 5));
  if (anchorWeekday == 6) return date.day == 4;
  if (anchorWeekday == 0) return date.day == 6;
  return date.day == 5 && weekday != 0 && weekday != 6;
}

}  // namespace

bool isTradingDate(int year, int month, int day) {
  const std::int64_t midnight = marketMidnight(year, month, day);
  const int weekday = weekdayOf(midnight);
  if (weekday == 0 || weekday == 6) return false;
  const MonthDay date{year, month, day};
  if (month == 1 && day == 1) return false;
  if (month == 5 && day <= 5) return false;
  if (month == 10 && day <= 7) return false;
  if (isQingming(date, weekday)) return false;
  if (inSpringFestival(midnight, year) || inSpringFestival(midnight, year + 1)) return false;
  return true;
}

// Before 09:15 market time the previous calendar day is the starting point. The loop then steps
// back a day at a time until a date trades.
std::int64_t sessionDay(std::int64_t now) {
  const std::tm local = marketTime(now);
  std::int64_t day = marketMidnight(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const bool auctionStarted = local.tm_hour * 60 + local.tm_min >= kAuctionStartMinute;
  if (!auctionStarted) day -= kDay;
  for (;;) {
    const MonthDay date = dateOf(day);
    if (isTradingDate(date.year, date.month, date.day)) return day;
    day -= kDay;
  }
}

// The span counts calendar days, not trading days: exactly calendarDays dates, ending with the
// session day, are checked. It is built newest first, then reversed.
std::vector<std::int64_t> tradingDays(std::int64_t now, int calendarDays) {
  const std::int64_t last = sessionDay(now);
  std::vector<std::int64_t> days;
  for (std::int64_t day = last; day > last - static_cast<std::int64_t>(calendarDays) * kDay; day -= kDay) {
    const MonthDay date = dateOf(day);
    if (isTradingDate(date.year, date.month, date.day)) days.push_back(day);
  }
  std::reverse(days.begin(), days.end());
  return days;
}

}  // namespace ostrel::demo
