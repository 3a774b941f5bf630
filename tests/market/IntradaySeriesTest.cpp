#include "market/IntradaySeries.h"

#include <gtest/gtest.h>

#include "market/MarketTime.h"
#include "market/QuoteObject.h"

namespace ostrel {
namespace {

const std::int64_t kDay = marketMidnight(2012, 5, 24);
std::int32_t at(int hour, int minute, int second = 0) {
  return static_cast<std::int32_t>(kDay + hour * 3600 + minute * 60 + second);
}

TickRecord tick(std::int32_t time, float price, float volume, float amount, float bidVolume = 0, float askVolume = 0) {
  return TickRecord{time, price, volume, amount, price - 0.01f, bidVolume, price + 0.01f, askVolume};
}

QuoteSnapshot snapshotAt(std::int32_t time, float previousClose) {
  QuoteSnapshot q{};
  q.time = time;
  q.previousClose = previousClose;
  return q;
}

TEST(IntradaySeries, AuctionMinutesGapsAndTrailingMinutes) {
  const std::vector<TickRecord> ticks = {
      tick(at(9, 20), 10.1f, 0, 0, 300, 500),        // auction without volume: no opening price yet
      tick(at(9, 25), 10.2f, 100, 102, 400, 200),    // auction match: the opening price
      tick(at(9, 30, 3), 10.3f, 150, 153),           // minute 0 shows the auction price
      tick(at(9, 31, 30), 10.4f, 200, 205),          // minute 1
      tick(at(9, 32, 10), 10.5f, 260, 268),          // minute 2, first tick
      tick(at(9, 32, 40), 10.6f, 300, 310),          // minute 2, second tick
      // minute 3 without trade
      tick(at(9, 34, 20), 10.2f, 350, 361),          // minute 4 after an untraded minute
      tick(at(9, 34, 50), 10.3f, 370, 382),          // minute 4, second tick
      tick(at(12, 0), 10.0f, 380, 392),              // the midday break counts as minute 121
  };
  IntradaySeries series;
  // Rebuilt three days later: the untraded minute still carries the quote's date.
  int count = series.rebuild(ticks, snapshotAt(at(12, 0), 10.0f), kDay + 3 * 86400 + 12 * 3600);
  ASSERT_EQ(count, 122);  // trailing untraded minutes are removed
  const auto& m = series.minutes();

  ASSERT_EQ(series.auctions().size(), 2u);
  EXPECT_FLOAT_EQ(series.auctions()[0].volumeOfMinute, 500);
  EXPECT_FLOAT_EQ(series.auctions()[1].price, 10.2f);

  EXPECT_FLOAT_EQ(m[0].price, 10.2f);
  EXPECT_FLOAT_EQ(m[0].volumeOfMinute, 150);
  EXPECT_NEAR(m[0].change, 0.3f, 1e-5);
  EXPECT_FLOAT_EQ(m[1].volumeOfMinute, 50);
  EXPECT_FLOAT_EQ(m[1].average, 205 * 1000.0f / 200 / 100);
  EXPECT_FLOAT_EQ(m[2].price, 10.6f);
  EXPECT_FLOAT_EQ(m[2].volumeOfMinute, 100);
  // The untraded minute carries the price and average before it, with no volume.
  EXPECT_FLOAT_EQ(m[3].price, 10.6f);
  EXPECT_FLOAT_EQ(m[3].average, m[2].average);
  EXPECT_FLOAT_EQ(m[3].volumeOfMinute, 0);
  EXPECT_EQ(m[3].time, slotTime(3, kDay));
  // Both ticks of the minute after the gap count against the minute before the gap.
  EXPECT_FLOAT_EQ(m[4].volumeOfMinute, 70);
  EXPECT_FLOAT_EQ(m[4].amountOfMinute, 72);
  EXPECT_FLOAT_EQ(m[121].price, 10.0f);
  EXPECT_FLOAT_EQ(m[121].changeRatio, 0.0f);
}

TEST(IntradaySeries, SlotTimesAndLaterBuilds) {
  EXPECT_EQ(slotTime(0, kDay + 5), at(9, 30));
  EXPECT_EQ(slotTime(120, kDay), at(11, 30));
  EXPECT_EQ(slotTime(121, kDay), at(13, 0));
  EXPECT_EQ(slotTime(122, kDay), at(13, 1));
  EXPECT_EQ(slotTime(241, kDay), at(15, 0));

  IntradaySeries series;
  const std::vector<TickRecord> morning = {tick(at(9, 30, 5), 10, 10, 10), tick(at(9, 40), 10, 20, 20)};
  EXPECT_EQ(series.rebuild(morning, snapshotAt(at(9, 40), 10), kDay), 11);
  EXPECT_EQ(series.rebuild({}, snapshotAt(at(9, 40), 10), kDay), 0);  // no trades: nothing left
  // Without any auction the first minute keeps its own price.
  EXPECT_EQ(series.rebuild({tick(at(9, 30, 5), 10.5f, 10, 10)}, snapshotAt(at(9, 31), 10), kDay), 1);
  EXPECT_FLOAT_EQ(series.minutes()[0].price, 10.5f);
}

TEST(QuoteObject, SpecialTreatmentAndVolumeRatio) {
  EXPECT_TRUE(isSpecialTreatment("ST\xB1\xA6\xC9\xFA"));
  EXPECT_TRUE(isSpecialTreatment("*ST\xB1\xA6"));
  EXPECT_TRUE(isSpecialTreatment("S*ST"));
  EXPECT_FALSE(isSpecialTreatment("\xB1\xA6ST"));
  EXPECT_FALSE(isSpecialTreatment(""));

  std::vector<KBar> days;
  for (int i = 1; i <= 6; ++i) days.push_back(KBar{static_cast<std::int32_t>(kDay - i * 86400), 0, 0, 0, 0, 24200, 0});
  std::reverse(days.begin(), days.end());
  days.push_back(KBar{static_cast<std::int32_t>(kDay), 0, 0, 0, 0, 999999, 0});  // today's bar is left out
  QuoteSnapshot q = snapshotAt(at(9, 39), 10);  // ten minutes into the day
  q.volume = 2000;
  auto ratio = volumeRatio(q, days, 5);
  ASSERT_TRUE(ratio);
  EXPECT_FLOAT_EQ(*ratio, 2.0f);  // 200 a minute against 100 a minute
  q.volume = 0;
  EXPECT_FALSE(volumeRatio(q, days, 5));
  q.volume = 10;
  EXPECT_FALSE(volumeRatio(q, {}, 5));
}

}  // namespace
}  // namespace ostrel
