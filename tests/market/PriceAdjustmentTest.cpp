/*
 * Checks price adjustment for ex-rights events: the factor one event applies, and backward
 * adjustment, which scales later bars up, and forward adjustment, which scales earlier bars down.
 * It also checks a gap rule that treats a large downward opening gap as an unrecorded event, and
 * mode switching on a stock cache. Prices scale with the factor, volumes move the opposite way,
 * and amounts stay as traded.
 */
#include "market/PriceAdjustment.h"

#include <gtest/gtest.h>

#include "market/GapAdjustSettings.h"
#include "market/MarketTime.h"
#include "market/StockCache.h"

namespace ostrel {
namespace {

std::int64_t day(int y, int m, int d) { return marketMidnight(y, m, d); }

// High and low are taken from open and close. Every bar has an amount of 5, so any change to
// amounts would show.
KBar bar(std::int64_t time, float open, float close, float volume = 1000) {
  return KBar{static_cast<std::int32_t>(time), open, std::max(open, close), std::min(open, close), close, volume, 5};
}

ExRightsRecord event(std::int64_t date, float bonus, float rights, float rightsPrice, float cash) {
  return ExRightsRecord{static_cast<std::int32_t>(date), bonus, rights, rightsPrice, cash};
}

// The gap rule starts at the settings' default date and fires on a drop from the previous close
// past 11 %.
const GapRule kDefaultGap{GapAdjustSettings::defaultStartDate(), 0.11f};

// The factor is the ex-rights reference price over the previous close. A 1.0 bonus per share gives
// 20/2/20 = 0.5; cash of 0.5 on a close of 10 gives 9.5/10 = 0.95; rights of 0.3 at 5 give (10 +
// 1.5)/1.3/10. Cash at or above the price, a zero close or date, and a bonus of 150 all give 1.
TEST(PriceAdjustment, FactorOfOneEvent) {
  const auto d = day(2010, 3, 1);
  EXPECT_FLOAT_EQ(adjustmentFactor(20, event(d, 1.0f, 0, 0, 0)), 0.5f);          // 10 送 10
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(d, 0, 0, 0, 0.5f)), 0.95f);         // cash 0.5
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(d, 0, 0.3f, 5.0f, 0)), 11.5f / 1.3f / 10.0f);  // rights 0.3 at 5
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(d, 0, 0, 0, 10.0f)), 1.0f);         // cash at the price: ignored
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(d, 0, 0, 0, 12.0f)), 1.0f);         // cash above the price
  EXPECT_FLOAT_EQ(adjustmentFactor(0, event(d, 1.0f, 0, 0, 0)), 1.0f);           // no previous close
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(0, 1.0f, 0, 0, 0)), 1.0f);          // no date
  EXPECT_FLOAT_EQ(adjustmentFactor(10, event(d, 150.0f, 0, 0, 0)), 1.0f);        // absurd bonus ignored
}

// The event on 2010-03-01 has factor 0.5. Backward doubles prices from that bar on and halves
// their volume (10.4 becomes 20.8, 1000 becomes 500). Forward halves earlier prices and doubles
// their volume (19 becomes 9.5). Bar times never change.
TEST(PriceAdjustment, TenForTenBonusBothWays) {
  const std::vector<KBar> traded = {bar(day(2010, 2, 25), 19, 19.5f), bar(day(2010, 2, 26), 19.5f, 20),
                                    bar(day(2010, 3, 1), 10, 10.2f), bar(day(2010, 3, 2), 10.2f, 10.4f)};
  const std::vector<ExRightsRecord> events = {event(day(2010, 3, 1), 1.0f, 0, 0, 0)};

  auto backward = adjustBackward(traded, events, kDefaultGap);
  EXPECT_FLOAT_EQ(backward[1].close, 20);
  EXPECT_FLOAT_EQ(backward[2].open, 20);
  EXPECT_FLOAT_EQ(backward[3].close, 20.8f);
  EXPECT_FLOAT_EQ(backward[3].volume, 500);
  EXPECT_FLOAT_EQ(backward[3].amount, traded[3].amount);

  auto forward = adjustForward(traded, events, kDefaultGap);
  EXPECT_FLOAT_EQ(forward[3].close, 10.4f);
  EXPECT_FLOAT_EQ(forward[1].close, 10);
  EXPECT_FLOAT_EQ(forward[0].open, 9.5f);
  EXPECT_FLOAT_EQ(forward[0].volume, 2000);
  for (std::size_t i = 0; i < traded.size(); ++i) EXPECT_EQ(forward[i].time, traded[i].time);
}

TEST(PriceAdjustment, EventAfterTheLastBarChangesNothingForward) {
  const std::vector<KBar> traded = {bar(day(2010, 3, 1), 10, 10), bar(day(2010, 3, 2), 10, 10)};
  // An event past all bars has no later bar to mark its ex-date, so no earlier bar is scaled.
  auto forward = adjustForward(traded, {event(day(2011, 1, 1), 1.0f, 0, 0, 0)}, kDefaultGap);
  EXPECT_FLOAT_EQ(forward[0].close, 10);
  EXPECT_FLOAT_EQ(forward[1].close, 10);
}

// After a close of 10, an open of 8.5 is a 15 % drop, so the gap acts as an event with factor
// 0.85. Backward lifts that open to 10, and forward lowers the previous close to 8.5.
TEST(PriceAdjustment, GapRuleThresholdAndStartDate) {
  struct Case {
    std::int64_t date;
    float gapOpen;  // after a close of 10
    bool adjusted;
  };
  const Case cases[] = {
      {day(2010, 3, 1), 8.5f, true},   // 15 % down: treated as an event
      {day(2010, 3, 1), 9.1f, false},  // 9 %: an ordinary move
      {day(2003, 3, 3), 8.5f, false},  // before the start date
      {day(2010, 3, 1), 11.5f, false}, // gaps up are never adjusted
  };
  for (const auto& c : cases) {
    // The previous bar is one day before the gap bar.
    const std::vector<KBar> traded = {bar(c.date - 86400, 10, 10), bar(c.date, c.gapOpen, c.gapOpen)};
    auto backward = adjustBackward(traded, {}, kDefaultGap);
    auto forward = adjustForward(traded, {}, kDefaultGap);
    EXPECT_EQ(backward[1].open != c.gapOpen, c.adjusted) << c.gapOpen;
    EXPECT_EQ(forward[0].close != 10.0f, c.adjusted) << c.gapOpen;
    if (c.adjusted) {
      EXPECT_FLOAT_EQ(backward[1].open, 10);
      EXPECT_FLOAT_EQ(forward[0].close, c.gapOpen);
    }
  }
}

TEST(PriceAdjustment, TwoEventsBetweenTheSameBarsAreSpreadOut) {
  // Both events fall between bar 0 and bar 1: the second applies one bar later.
  const std::vector<KBar> traded = {bar(day(2010, 3, 1), 10, 10), bar(day(2010, 3, 5), 10, 10),
                                    bar(day(2010, 3, 8), 10, 10)};
  const std::vector<ExRightsRecord> events = {event(day(2010, 3, 3), 0, 0, 0, 0.5f),
                                              event(day(2010, 3, 4), 0, 0, 0, 0.5f)};
  // A start date of 0 keeps the gap rule on for every bar; the flat prices give no gap anyway.
  auto backward = adjustBackward(traded, events, GapRule{0, 0.11f});
  // Bar 1 carries one 0.95 factor and bar 2 carries both.
  EXPECT_FLOAT_EQ(backward[1].close, 10 / 0.95f);
  EXPECT_FLOAT_EQ(backward[2].close, 10 / 0.95f / 0.95f);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// The cache keeps the traded bars, so each mode starts from them rather than from already adjusted
// prices, and None restores them exactly. An empty cache stays unadjusted.
TEST(PriceAdjustment, SwitchingModesOnACacheRestoresTheTradedBars) {
  StockCache cache(0x600000, nullptr, nullptr);
  const std::vector<KBar> traded = {bar(day(2010, 2, 26), 19.5f, 20), bar(day(2010, 3, 1), 10, 10.2f),
                                    bar(day(2010, 3, 2), 10.2f, 10.4f)};
  cache.daily().assign(traded);
  const std::vector<ExRightsRecord> events = {event(day(2010, 3, 1), 1.0f, 0, 0, 0)};
  cache.applyAdjustment(6, events, AdjustMode::Backward);
  EXPECT_FLOAT_EQ(cache.daily().bars()[2].close, 20.8f);
  // Series built from the daily bars are rebuilt from the adjusted ones.
  EXPECT_FLOAT_EQ(cache.series(7).bars().back().close, 20.8f);  // the weekly bars follow
  cache.applyAdjustment(6, events, AdjustMode::Forward);
  EXPECT_FLOAT_EQ(cache.daily().bars()[0].close, 10.0f);
  EXPECT_FLOAT_EQ(cache.daily().bars()[2].close, 10.4f);
  cache.applyAdjustment(6, events, AdjustMode::None);
  const auto restored = cache.daily().bars();
  ASSERT_EQ(restored.size(), traded.size());
  for (std::size_t i = 0; i < traded.size(); ++i) {
    EXPECT_EQ(restored[i].close, traded[i].close);
    EXPECT_EQ(restored[i].volume, traded[i].volume);
  }
  StockCache empty(0x600001, nullptr, nullptr);
  empty.applyAdjustment(6, events, AdjustMode::Forward);
  EXPECT_FALSE(empty.daily().adjusted());
}

}  // namespace
}  // namespace ostrel
