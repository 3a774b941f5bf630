/*
 * Checks the market clock helpers. They break Unix times down into market-local (UTC+8) calendar
 * fields and date keys, and map a time to a trading-minute slot with and without the opening
 * auction. They also format a time in the machine's zone followed by the market's weekday.
 */
#include "market/MarketTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ostrel {
namespace {

// Unix time of a market-local clock time on 2012-05-24.
std::int64_t at(int hour, int minute) { return marketMidnight(2012, 5, 24) + hour * 3600 + minute * 60; }

// Negative times are clamped to the epoch rather than broken down as 1969. Time 1 shows the
// eight-hour shift.
TEST(MarketTime, BreakdownIsUtcPlusEightAndMinusOneIsEpoch) {
  EXPECT_EQ(dateKey(at(0, 0)), 20120524);
  EXPECT_EQ(dateKey(at(23, 59)), 20120524);
  EXPECT_EQ(marketMidnight(2012, 5, 24) % 86400, 57600);  // 16:00 UTC the day before
  std::tm minusOne = marketTime(-1);
  EXPECT_EQ(minusOne.tm_year, 70);
  EXPECT_EQ(minusOne.tm_hour, 0);  // no shift, not 1969
  EXPECT_EQ(dateKey(-1), 19700101);
  EXPECT_EQ(dateKey(0), 19700101);
  EXPECT_EQ(marketTime(1).tm_hour, 8);
}

// Before 09:30 the plain slot is 0, while the auction slot counts from -15 at 09:15 up to 0 at
// 09:30; 09:00 also gives -15. The lunch break, 11:31 to 13:00, holds at 121, and from 15:00 on
// both slots stay at 241.
TEST(MarketTime, MinuteSlotsAroundTheSessionBoundaries) {
  struct Case {
    int hour, minute, slot, auctionSlot;
  };
  const Case cases[] = {
      {9, 0, 0, -15},   {9, 14, 0, -15},  {9, 15, 0, -15},   {9, 16, 0, -14}, {9, 29, 0, -1},
      {9, 30, 0, 0},    {9, 31, 1, 1},    {11, 30, 120, 120}, {11, 31, 121, 121}, {12, 0, 121, 121},
      {13, 0, 121, 121}, {13, 1, 122, 122}, {15, 0, 241, 241}, {15, 30, 241, 241},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minuteSlot(at(c.hour, c.minute)), c.slot) << c.hour << ":" << c.minute;
    EXPECT_EQ(auctionMinuteSlot(at(c.hour, c.minute)), c.auctionSlot) << c.hour << ":" << c.minute;
  }
}

TEST(MarketTime, FormatTimeUsesMachineZoneAndMarketWeekday) {
  // TZ is forced to UTC so the machine-zone hour (02:00 for 10:00 market time) is predictable.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(formatTime(at(10, 0), "%Y-%m-%d %H:%M"), "2012-05-24 02:00");
  EXPECT_EQ(formatTime(at(10, 0), "%m/%d ", true), "05/24 星期四");
  // 2012-05-24 00:30 market time is still Wednesday in UTC, but the weekday is the market's.
  EXPECT_EQ(formatTime(at(0, 30), "%a ", true), "Wed 星期四");
  // An empty or null format gives an empty string, even with the weekday requested.
  EXPECT_EQ(formatTime(at(10, 0), ""), "");
  EXPECT_EQ(formatTime(at(10, 0), nullptr, true), "");
}

}  // namespace
}  // namespace ostrel
