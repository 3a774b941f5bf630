// Rows of one stock made ready to store: the last of a repeated time, five-minute bars.
#include <gtest/gtest.h>

#include "market/MarketTime.h"
#include "market/import/InputBars.h"

namespace ostrel {
namespace {

const std::int64_t kDay = marketMidnight(2024, 1, 5);

// A one-minute bar of kDay at hour:minute with open, high, low and close all at price; line tags
// the row so a test can tell which input row survived.
InputBar minuteBar(int hour, int minute, std::uint32_t price, double volume, std::uint32_t line = 0) {
  InputBar bar;
  bar.time = static_cast<std::int32_t>(kDay + (hour * 60 + minute) * 60);
  bar.open = bar.high = bar.low = bar.close = price;
  bar.volume = volume;
  bar.amount = volume * price / 1000.0;
  bar.line = line;
  return bar;
}

TEST(InputBars, TheLastRowOfATimeWins) {
  std::vector<InputBar> rows = {minuteBar(10, 0, 5000, 1, 2), minuteBar(9, 35, 5000, 1, 3),
                                minuteBar(10, 0, 6000, 1, 4), minuteBar(10, 0, 7000, 1, 5)};
  std::vector<RepeatedRow> repeated;
  keepLastOfEachTime(rows, repeated);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 3u);
  EXPECT_EQ(rows[1].close, 7000u);
  ASSERT_EQ(repeated.size(), 2u);
  EXPECT_EQ(repeated[0].earlier.line, 2u);
  EXPECT_EQ(repeated[0].later.line, 4u);
  EXPECT_EQ(repeated[1].earlier.line, 4u);
  EXPECT_EQ(repeated[1].later.line, 5u);
}

TEST(InputBars, OneMinuteBarsAddUpOnTheSessionGrid) {
  // The auction's 09:30 bar, 09:31 .. 09:36, 11:30, 13:00 and 13:01, 14:59 and 15:00.
  std::vector<InputBar> rows;
  rows.push_back(minuteBar(9, 30, 10000, 100));
  for (int m = 31; m <= 36; ++m) rows.push_back(minuteBar(9, m, 10000 + static_cast<std::uint32_t>(m), 10));
  rows.push_back(minuteBar(11, 30, 10100, 5));
  rows.push_back(minuteBar(13, 0, 10200, 7));
  rows.push_back(minuteBar(13, 1, 10150, 3));
  rows.push_back(minuteBar(14, 59, 10300, 1));
  rows.push_back(minuteBar(15, 0, 10250, 2));
  std::vector<InputBar> bars;
  std::vector<RejectedRow> rejected;
  fiveMinuteBars(rows, bars, rejected);
  EXPECT_TRUE(rejected.empty());
  auto at = [](int hour, int minute) { return static_cast<std::int32_t>(kDay + (hour * 60 + minute) * 60); };
  // Each minute bar joins the five-minute bar ending at or after it, and 09:30 joins 09:35 and
  // 13:00 joins 13:05. So the first bar sums 100 + 5 × 10 = 150 and closes at 09:35's 10035, while
  // 13:05 holds 7 + 3 = 10.
  ASSERT_EQ(bars.size(), 5u);
  EXPECT_EQ(bars[0].time, at(9, 35));
  EXPECT_EQ(bars[0].open, 10000u);
  EXPECT_EQ(bars[0].close, 10035u);
  EXPECT_EQ(bars[0].high, 10035u);
  EXPECT_EQ(bars[0].low, 10000u);
  EXPECT_DOUBLE_EQ(bars[0].volume, 150);
  EXPECT_EQ(bars[1].time, at(9, 40));
  EXPECT_EQ(bars[1].open, 10036u);
  EXPECT_EQ(bars[2].time, at(11, 30));
  EXPECT_EQ(bars[3].time, at(13, 5));
  EXPECT_EQ(bars[3].open, 10200u);
  EXPECT_EQ(bars[3].close, 10150u);
  EXPECT_DOUBLE_EQ(bars[3].volume, 10);
  EXPECT_EQ(bars[4].time, at(15, 0));
  EXPECT_EQ(bars[4].close, 10250u);
}

TEST(InputBars, FiveMinuteDaysStayAsTheyAreAndOffGridBarsAreRejected) {
  const std::vector<InputBar> rows = {minuteBar(9, 30, 100, 1, 2), minuteBar(9, 35, 100, 1, 3),
                                      minuteBar(13, 0, 100, 1, 4), minuteBar(15, 0, 100, 1, 5)};
  std::vector<InputBar> bars;
  std::vector<RejectedRow> rejected;
  // Rows already on five-minute marks are kept as bars. 09:30 and 13:00 end no bar of the session,
  // so they are rejected with their line and a reason.
  fiveMinuteBars(rows, bars, rejected);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].line, 3u);
  EXPECT_EQ(bars[1].line, 5u);
  ASSERT_EQ(rejected.size(), 2u);
  EXPECT_EQ(rejected[0].row.line, 2u);
  EXPECT_EQ(rejected[0].reason, "no five-minute bar of the session (09:35-11:30, 13:05-15:00) ends at 09:30");
  EXPECT_EQ(rejected[1].row.line, 4u);
}

}  // namespace
}  // namespace ostrel
