/*
 * Checks the demo trading calendar against fixed dates. sessionDay maps a moment to the midnight
 * of the session it shows, counting from the 09:15 auction and stepping back over weekends and
 * holidays. tradingDays lists rising session midnights up to the given moment, on weekdays only
 * and with holiday gaps.
 */
#include "server/demo/TradingCalendar.h"

#include <gtest/gtest.h>

#include "market/MarketTime.h"

namespace ostrel::demo {
namespace {

// Market time of a given minute: the market midnight plus the offset, so at(2026, 12, 9, 9, 15) is
// that midnight plus 33300 seconds.
std::int64_t at(int year, int month, int day, int hour, int minute) {
  return marketMidnight(year, month, day) + hour * 3600 + minute * 60;
}

TEST(TradingCalendarTest, SessionDayFollowsTheAuctionAndSkipsClosedDays) {
  struct Case {
    std::int64_t now;
    std::int64_t session;
  } cases[] = {
      {at(2026, 12, 9, 10, 0), marketMidnight(2026, 12, 9)},   // Wednesday during trading
      {at(2026, 12, 9, 9, 15), marketMidnight(2026, 12, 9)},   // the auction opens the day
      {at(2026, 12, 9, 9, 14), marketMidnight(2026, 12, 8)},   // before it, yesterday's session
      {at(2026, 12, 12, 11, 0), marketMidnight(2026, 12, 11)}, // Saturday shows Friday
      {at(2026, 12, 14, 8, 0), marketMidnight(2026, 12, 11)},  // Monday morning too
      {at(2026, 10, 5, 10, 0), marketMidnight(2026, 9, 30)},   // National Day week
      {at(2026, 2, 18, 10, 0), marketMidnight(2026, 2, 13)},   // Spring Festival
  };
  // dateKey is streamed so that a failing case names its date.
  for (const auto& c : cases) EXPECT_EQ(sessionDay(c.now), c.session) << dateKey(c.now);
}

TEST(TradingCalendarTest, TradingDaysAreWeekdaysWithHolidayGaps) {
  const auto days = tradingDays(at(2026, 12, 9, 16, 0), 1300);
  ASSERT_GT(days.size(), 800u);
  EXPECT_EQ(days.back(), marketMidnight(2026, 12, 9));
  EXPECT_GT(days.back() - days.front(), 3 * 365 * 86400LL);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const std::tm tm = marketTime(days[i]);
    EXPECT_TRUE(tm.tm_wday >= 1 && tm.tm_wday <= 5) << dateKey(days[i]);
    // tm_mon counts from 0, so this excludes October 1 to 7, and the next line excludes January 1.
    EXPECT_FALSE(tm.tm_mon == 9 && tm.tm_mday <= 7) << dateKey(days[i]);
    EXPECT_FALSE(tm.tm_mon == 0 && tm.tm_mday == 1) << dateKey(days[i]);
    if (i > 0) {
      EXPECT_GT(days[i], days[i - 1]);
    }
  }
  EXPECT_FALSE(isTradingDate(2025, 1, 29));  // lunar new year
  EXPECT_TRUE(isTradingDate(2025, 2, 6));
}

}  // namespace
}  // namespace ostrel::demo
