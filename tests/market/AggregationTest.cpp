/*
 * Tests aggregateBars, which folds five-minute or daily bars into longer periods, and the helpers
 * that decide its groups. barSlotTime maps a time to the end of its n-minute slot inside a trading
 * session, and weekKey, monthKey, quarterKey and yearKey give date-based group keys. Each group is
 * stamped with its last bar's time and takes the first open, the extreme high and low, the last
 * close, and the summed volume and amount. The last test checks that StockCache builds derived
 * series from its five-minute series and rebuilds them once that base grows.
 */
#include "market/Aggregation.h"

#include <gtest/gtest.h>

#include "FakeDataSource.h"
#include "TempDataRoot.h"
#include "market/BarSlot.h"
#include "market/MarketTime.h"
#include "market/StockCache.h"

namespace ostrel {
namespace {

std::int32_t at(int y, int mo, int d, int h = 0, int mi = 0) {
  return static_cast<std::int32_t>(marketMidnight(y, mo, d) + h * 3600 + mi * 60);
}

// Amount is always ten times volume, so amount sums can be checked alongside volume sums.
KBar bar(std::int32_t time, float open, float high, float low, float close, float volume) {
  return KBar{time, open, high, low, close, volume, volume * 10};
}

// Five-minute bars of one trading day, 09:35 .. 11:30 and 13:05 .. 15:00.
std::vector<KBar> tradingDay(int y, int mo, int d) {
  std::vector<KBar> bars;
  // 09:35 to 11:30 in steps of five minutes is 24 bars, and the afternoon loop below adds another
  // 24.
  for (int m = 9 * 60 + 35; m <= 11 * 60 + 30; m += 5) bars.push_back(bar(at(y, mo, d, m / 60, m % 60), 10, 11, 9, 10, 1));
  for (int m = 13 * 60 + 5; m <= 15 * 60; m += 5) bars.push_back(bar(at(y, mo, d, m / 60, m % 60), 10, 11, 9, 10, 1));
  return bars;
}

std::vector<std::int32_t> timesOf(const std::vector<KBar>& bars) {
  std::vector<std::int32_t> times;
  for (const KBar& b : bars) times.push_back(b.time);
  return times;
}

TEST(AggregationTest, MinuteGroupsEndAtTheirLastBar) {
  std::vector<KBar> base;
  for (int i = 0; i < 10; ++i) {
    const int m = 9 * 60 + 35 + 5 * i;  // 09:35 .. 10:20
    base.push_back(bar(at(2024, 3, 6, m / 60, m % 60), 10 + i, 20 + i, 5 + i, 11 + i, 100));
  }
  // Ten-minute slots end at 09:40, 09:50 and so on, and each takes two of the ten bars.
  EXPECT_EQ(timesOf(aggregateBars(base, SeriesKind::Min10)),
            (std::vector<std::int32_t>{at(2024, 3, 6, 9, 40), at(2024, 3, 6, 9, 50), at(2024, 3, 6, 10, 0),
                                       at(2024, 3, 6, 10, 10), at(2024, 3, 6, 10, 20)}));
  // The 30-minute slot ending 10:30 holds only 10:05 to 10:20, so that group is stamped 10:20, its
  // last bar, not the slot end.
  auto min30 = aggregateBars(base, SeriesKind::Min30);
  ASSERT_EQ(timesOf(min30), (std::vector<std::int32_t>{at(2024, 3, 6, 10, 0), at(2024, 3, 6, 10, 20)}));
  // 09:35 .. 10:00 are the first six bars.
  EXPECT_FLOAT_EQ(min30[0].open, 10);
  // Over bars i = 0..5, the high is the largest 20 + i = 25, the low the smallest 5 + i = 5, and
  // the close the last 11 + i = 16. Volume is 6 × 100 and amount 6 × 1000.
  EXPECT_FLOAT_EQ(min30[0].high, 25);
  EXPECT_FLOAT_EQ(min30[0].low, 5);
  EXPECT_FLOAT_EQ(min30[0].close, 16);
  EXPECT_FLOAT_EQ(min30[0].volume, 600);
  EXPECT_FLOAT_EQ(min30[0].amount, 6000);
  EXPECT_EQ(aggregateBars(base, SeriesKind::Min15).size(), 4u);  // 09:45 10:00 10:15 10:20
}

TEST(AggregationTest, SixtyMinuteBarsNeverSpanTheMiddayBreak) {
  auto day = tradingDay(2024, 3, 6);
  auto next = tradingDay(2024, 3, 7);
  day.insert(day.end(), next.begin(), next.end());
  // Each session of 24 bars splits into two hourly groups of 12, ending 10:30, 11:30, 14:00 and
  // 15:00. The second day repeats the pattern instead of continuing a group across the night.
  auto min60 = aggregateBars(day, SeriesKind::Min60);
  ASSERT_EQ(timesOf(min60),
            (std::vector<std::int32_t>{at(2024, 3, 6, 10, 30), at(2024, 3, 6, 11, 30), at(2024, 3, 6, 14, 0),
                                       at(2024, 3, 6, 15, 0), at(2024, 3, 7, 10, 30), at(2024, 3, 7, 11, 30),
                                       at(2024, 3, 7, 14, 0), at(2024, 3, 7, 15, 0)}));
  EXPECT_FLOAT_EQ(min60[0].volume, 12);  // 09:35 .. 10:30
  EXPECT_FLOAT_EQ(min60[1].volume, 12);  // 10:35 .. 11:30
  EXPECT_FLOAT_EQ(min60[2].volume, 12);  // 13:05 .. 14:00
  // 11:30 is itself a slot end. 13:05, after the break, belongs to the hour ending 14:00, one hour
  // after the afternoon opens.
  EXPECT_EQ(barSlotTime(at(2024, 3, 6, 11, 30), 60), at(2024, 3, 6, 11, 30));
  EXPECT_EQ(barSlotTime(at(2024, 3, 6, 13, 5), 60), at(2024, 3, 6, 14, 0));
}

TEST(AggregationTest, MinuteKindsSkipBarsWithoutTime) {
  // The zero-time bar carries volume 5. The single result has volume 1, so that bar was dropped
  // rather than merged.
  std::vector<KBar> base = {bar(0, 1, 1, 1, 1, 5), bar(at(2024, 3, 6, 9, 35), 10, 10, 10, 10, 1)};
  auto min10 = aggregateBars(base, SeriesKind::Min10);
  ASSERT_EQ(min10.size(), 1u);
  EXPECT_FLOAT_EQ(min10[0].volume, 1);
  // Empty input gives empty output for day-based kinds too.
  EXPECT_TRUE(aggregateBars({}, SeriesKind::Week).empty());
}

TEST(AggregationTest, BarSlots) {
  struct Case {
    int hour, minute, n;
    bool live;
    int slotHour, slotMinute;
  } cases[] = {
      {9, 31, 5, true, 9, 35},   {9, 15, 5, true, 9, 35},  {9, 36, 5, true, 9, 40},  {9, 40, 5, true, 9, 40},
      {14, 58, 5, true, 15, 0},  {15, 0, 5, true, 15, 0},  {15, 59, 5, true, 15, 0}, {9, 58, 5, true, 10, 0},
      {9, 31, 5, false, 9, 35},  {9, 15, 5, false, 9, 15}, {9, 41, 10, false, 9, 50}, {10, 46, 15, false, 11, 0},
      {11, 1, 30, false, 11, 30}, {10, 30, 60, false, 10, 30}, {10, 31, 60, false, 11, 30}, {14, 1, 60, false, 15, 0},
  };
  // With live set, times before 09:35 fall into the first slot and times after 15:00 into the
  // last. Without it, 09:15 stays as is. Otherwise a time rounds up to a slot end counted from the
  // session open. For example, 10:46 with n = 15 gives 11:00, and 10:31 with n = 60 gives 11:30.
  for (const Case& c : cases) {
    EXPECT_EQ(barSlotTime(at(2024, 3, 6, c.hour, c.minute), c.n, c.live), at(2024, 3, 6, c.slotHour, c.slotMinute))
        << c.hour << ":" << c.minute << " n=" << c.n;
  }
  // At 23:58 the rounding runs past midnight to 00:00 of the next day.
  EXPECT_EQ(barSlotTime(at(2024, 3, 6, 23, 58), 5), at(2024, 3, 7, 0, 0));
}

TEST(AggregationTest, DayBasedKeys) {
  // 1 January 2014 is a Wednesday: 1-4 January are week 1, Sunday 5 January starts week 2.
  EXPECT_EQ(weekKey(at(2014, 1, 1)), 201401);
  EXPECT_EQ(weekKey(at(2014, 1, 4)), 201401);
  EXPECT_EQ(weekKey(at(2014, 1, 5)), 201402);
  EXPECT_EQ(weekKey(at(2014, 1, 11)), 201402);
  EXPECT_EQ(weekKey(at(2014, 1, 12)), 201403);
  // 1 January 2017 is a Sunday: the first week is a whole one.
  EXPECT_EQ(weekKey(at(2017, 1, 7)), 201701);
  EXPECT_EQ(weekKey(at(2017, 1, 8)), 201702);
  // 2013 began on a Tuesday, so its Sunday-started weeks reach 53 by 31 December.
  EXPECT_EQ(weekKey(at(2013, 12, 31)), 201353);

  struct Case {
    int month, quarter;
  } quarters[] = {{1, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {9, 2}, {10, 3}, {12, 3}};
  // The quarter in the key is zero-based: months 1–3 give 0 and months 10–12 give 3.
  for (const Case& c : quarters) EXPECT_EQ(quarterKey(at(2024, c.month, 15)), 202400 + c.quarter) << c.month;
  // monthKey is year × 100 + month, and yearKey is the bare year.
  EXPECT_EQ(monthKey(at(2024, 12, 31)), 202412);
  EXPECT_EQ(yearKey(at(2024, 12, 31)), 2024);
}

// Week keys where years meet: the last days of a year and the first of the next fall into
// different groups whatever weekday the year starts on.
TEST(AggregationTest, WeekKeysAcrossYearEnds) {
  struct Case {
    int y, mo, d, key;
  } cases[] = {
      {2010, 12, 31, 201053},  // Friday
      {2011, 1, 1, 201101},    // Saturday: week 1 is one day
      {2011, 1, 2, 201102},
      {2012, 1, 1, 201201},    // Sunday: week 1 is a whole week
      {2012, 1, 7, 201201},
      {2012, 1, 8, 201202},
      {2012, 12, 29, 201252},  // Saturday
      {2012, 12, 30, 201253},  // Sunday of a leap year's last week
      {2012, 12, 31, 201253},
      {2013, 1, 1, 201301},    // Tuesday
      {2013, 1, 5, 201301},
      {2013, 1, 6, 201302},
      {1999, 12, 31, 199953},  // Friday, before 2000
      {2000, 1, 1, 200001},    // Saturday
      {2000, 1, 2, 200002},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weekKey(at(c.y, c.mo, c.d)), c.key) << c.y << "-" << c.mo << "-" << c.d;
    // The same key at 15:00 shows the key depends only on the market-local date, not the time of
    // day.
    EXPECT_EQ(weekKey(at(c.y, c.mo, c.d, 15, 0)), c.key) << "any time of the day";
  }
}

// The week rule the plain way, from the broken-down market-local date.
int plainWeekKey(std::int32_t t) {
  const std::tm tm = marketTime(t);
  // Subtracting the day of the year from the weekday recovers 1 January's weekday. For 5 January
  // 2014, a Sunday with tm_yday 4, f = (0 − 4 + 7) % 7 + 1 = 4.
  const int f = ((tm.tm_wday - tm.tm_yday % 7) + 7) % 7 + 1;  // weekday of 1 January, plus 1
  // Week 1 covers the days before the first Sunday. With f = 4 that is tm_yday 0..3, and tm_yday 4
  // gives (4 + 4 − 8) / 7 + 2 = 2.
  const int w = tm.tm_yday < 8 - f ? 1 : (tm.tm_yday + f - 8) / 7 + 2;
  return (tm.tm_year + 1900) * 100 + w;
}

// Groups found once per run give the same bars as keys computed for every bar, over every
// day of four decades and with gaps of several days.
TEST(AggregationTest, DayBasedGroupsMatchPerBarKeys) {
  std::vector<KBar> days;
  // Steps cycle through 1, 2, 3, 4 days, so runs start and end on varied weekdays and cross period
  // boundaries with gaps.
  for (std::int64_t t = at(1990, 1, 1), step = 0; t < at(2030, 1, 1); t += 86400 * (1 + step % 4), ++step)
    days.push_back(bar(static_cast<std::int32_t>(t), 10, 11, 9, 10, 1));
  using KeyOf = int (*)(std::int32_t);
  // Each kind is paired with a key computed directly from marketTime, and aggregateBars must
  // reproduce these keys.
  const std::pair<SeriesKind, KeyOf> kinds[] = {
      {SeriesKind::Week, plainWeekKey},
      {SeriesKind::Month, [](std::int32_t t) { return (marketTime(t).tm_year + 1900) * 100 + marketTime(t).tm_mon + 1; }},
      {SeriesKind::Quarter, [](std::int32_t t) { return (marketTime(t).tm_year + 1900) * 100 + marketTime(t).tm_mon / 3; }},
      {SeriesKind::Year, [](std::int32_t t) { return marketTime(t).tm_year + 1900; }}};
  for (const auto& [kind, keyOf] : kinds) {
    std::vector<std::int32_t> expectedTimes;
    std::vector<float> expectedVolumes;
    for (std::size_t i = 0; i < days.size(); ++i) {
      // Consecutive bars with equal keys form one group, which takes the later time and sums
      // volume. A changed key starts a new group.
      if (i > 0 && keyOf(days[i].time) == keyOf(days[i - 1].time)) {
        expectedTimes.back() = days[i].time;
        expectedVolumes.back() += days[i].volume;
      } else {
        expectedTimes.push_back(days[i].time);
        expectedVolumes.push_back(days[i].volume);
      }
    }
    const std::vector<KBar> grouped = aggregateBars(days, kind);
    EXPECT_EQ(timesOf(grouped), expectedTimes) << static_cast<int>(kind);
    std::vector<float> volumes;
    for (const KBar& b : grouped) volumes.push_back(b.volume);
    EXPECT_EQ(volumes, expectedVolumes) << static_cast<int>(kind);
  }
}

TEST(AggregationTest, WeekAcrossTheYearBoundarySplitsInTwo) {
  // Monday 30 December 2013 to Friday 3 January 2014 is one trading week but two groups.
  std::vector<KBar> days = {bar(at(2013, 12, 27), 1, 2, 1, 2, 1),  bar(at(2013, 12, 30), 0, 5, 1, 3, 10),
                            bar(at(2013, 12, 31), 3, 4, 2, 4, 20), bar(at(2014, 1, 2), 4, 6, 3, 5, 30),
                            bar(at(2014, 1, 3), 5, 7, 4, 6, 40)};
  auto weeks = aggregateBars(days, SeriesKind::Week);
  // 27 December is alone in its week. 30 and 31 December form week 53, and 2 and 3 January start
  // 2014's week 1.
  ASSERT_EQ(timesOf(weeks), (std::vector<std::int32_t>{at(2013, 12, 27), at(2013, 12, 31), at(2014, 1, 3)}));
  EXPECT_FLOAT_EQ(weeks[1].open, 0) << "the first day's open, even when 0";
  // The low is the smaller of the two days' lows, min(1, 2) = 1.
  EXPECT_FLOAT_EQ(weeks[1].low, 1);
  // 10 + 20 from the two December days.
  EXPECT_FLOAT_EQ(weeks[1].volume, 30);
  // 30 + 40 from the two January days, closing on 3 January's close.
  EXPECT_FLOAT_EQ(weeks[2].volume, 70);
  EXPECT_FLOAT_EQ(weeks[2].close, 6);

  auto years = aggregateBars(days, SeriesKind::Year);
  ASSERT_EQ(years.size(), 2u);
  // The 2013 group sums 1 + 10 + 20.
  EXPECT_FLOAT_EQ(years[0].volume, 31);
  // December and January, one group each.
  EXPECT_EQ(aggregateBars(days, SeriesKind::Month).size(), 2u);
}

TEST(AggregationTest, CacheRebuildsDerivedSeriesWhenAskedAndWhenTheBaseChanged) {
  testing::TempDataRoot root("aggregate");
  StockCache cache(0x600000, nullptr, nullptr);
  auto day = tradingDay(2024, 3, 6);
  std::vector<WireBar> wires;
  // Wire prices are thousandths, so 10000 becomes 10.0 in the five-minute bars.
  for (const KBar& b : day) wires.push_back(WireBar{b.time, 10000, 11000, 9000, 10000, 1, 10});
  auto payload = testing::makePayload<WireBar>(0, 0, wires);
  ASSERT_TRUE(cache.min5().feed(0x600000, &payload));

  BarSeries& min60 = cache.series(static_cast<int>(KPeriod::Min60));
  EXPECT_EQ(cache.period(), 5);
  EXPECT_EQ(min60.kind(), SeriesKind::Min60);
  auto first = min60.bars();
  // One trading day of five-minute bars gives the four hourly groups.
  ASSERT_EQ(first.size(), 4u);
  EXPECT_TRUE(min60.hasData());
  // A derived series built from the base is not marked dirty, so it is never queued for saving.
  EXPECT_FALSE(min60.dirty());
  auto again = cache.series(static_cast<int>(KPeriod::Min60)).bars();
  ASSERT_EQ(again.size(), first.size());
  // Asking again without a base change returns byte-identical bars.
  EXPECT_EQ(0, std::memcmp(again.data(), first.data(), first.size() * sizeof(KBar)));

  auto nextDay = testing::makePayload<WireBar>(0, 0, {WireBar{at(2024, 3, 7, 9, 35), 1, 1, 1, 1, 1, 1}});
  cache.min5().feed(0x600000, &nextDay);
  // One more base bar on the next day forces a rebuild, and 4 + 1 groups result.
  EXPECT_EQ(cache.series(static_cast<int>(KPeriod::Min60)).count(), 5);

  // Periods outside 1..10 are served as daily bars.
  EXPECT_EQ(&cache.series(42), &cache.daily());
  // Period 1 maps to the five-minute series itself, not a derived copy.
  EXPECT_EQ(&cache.series(1), &cache.min5());
}

}  // namespace
}  // namespace ostrel
