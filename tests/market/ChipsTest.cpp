/*
 * Tests for computeChips, which spreads each daily bar's volume over price buckets stored as
 * thousandths of a yuan, and for the bucket queries profitRatio, averageCost and costRange.
 * computeChips takes the bars, an end index, a count of bars to step back, a share count that sets
 * how far back the window reaches, and a bucket step; it returns nothing for inputs it refuses.
 * plainVolumes restates the bucket rule as a slow double loop, and BucketsMatchThePlainRule checks
 * computeChips against it on random bars.
 */
#include "market/Chips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ostrel {
namespace {

// Shared start time for the synthetic bars; steadyBars adds 86400 for each further bar.
constexpr std::int32_t kDay0 = 1262275200;

// Builds one bar from low, high and volume; the close defaults to the midpoint when none is given.
KBar bar(float low, float high, float volume, float close = 0) {
  return {kDay0, low, high, low, close > 0 ? close : (low + high) / 2, volume, 0};
}

// Lows cycle through nine values from 10.0 to 10.8 and every bar spans 0.6, so the bars always
// have a range and the total price span is known.
std::vector<KBar> steadyBars(int n, float volume = 1000) {
  std::vector<KBar> bars;
  for (int i = 0; i < n; ++i) {
    float low = 10.0f + static_cast<float>(i % 9) * 0.1f;
    bars.push_back({kDay0 + i * 86400, low, low + 0.6f, low, low + 0.3f, volume, 0});
  }
  return bars;
}

// The rule written out as plainly as it reads: every bucket against every bar.
std::vector<double> plainVolumes(const std::vector<KBar>& bars, int start, int end, double step) {
  // The price span of the window sets the bucket grid: bucket k sits at L + k * step, and the grid
  // stops before reaching H.
  double L = bars[start].low, H = bars[start].high;
  for (int i = start; i <= end; ++i) L = std::min(L, double(bars[i].low)), H = std::max(H, double(bars[i].high));
  std::vector<double> out;
  for (std::size_t k = 0; L + double(k) * step < H; ++k) {
    double p = L + double(k) * step, v = 0;
    for (int i = start; i <= end; ++i) {
      double lo = bars[i].low, hi = bars[i].high, r = hi - lo;
      // Bars narrower than 0.0001 add nothing, and a bucket only gets volume when it lies strictly
      // inside the bar, so a bucket at the low or high gets none.
      if (!(r > 0.0001) || !(lo < p && p < hi)) continue;
      // Volume in lots becomes shares (times 100); when the step is narrower than the bar, only a
      // step / range share of it goes to each bucket. The triangle factor 4 * min(hi - p, p - lo)
      // / r is 0 at the edges and 2 at the midpoint.
      double w = step < r ? bars[i].volume * 100.0 * step / r : bars[i].volume * 100.0;
      v += w * std::min(hi - p, p - lo) * 4 / r;
    }
    out.push_back(v);
  }
  return out;
}

// Worked numbers for 10.0 to 11.0, 1000 lots, step 0.1: w = 1000 * 100 * 0.1 = 10000; at 10.1 the
// factor is 0.4, giving 4000; at 10.5 it is 2, giving 20000. Ten buckets from 10.0 to 10.9.
TEST(ChipsTest, OneBarSpreadsItsSharesOverATriangle) {
  std::vector<KBar> bars{bar(10.0f, 11.0f, 1000)};
  auto chips = computeChips(bars, -1, 0, 0, 0.1);
  ASSERT_TRUE(chips);
  const ChipBuckets& b = chips->buckets;
  ASSERT_EQ(b.prices.size(), 10u);
  EXPECT_EQ(b.prices.front(), 10000u);
  EXPECT_EQ(b.prices[1], 10100u);
  EXPECT_EQ(b.volumes[0], 0u);  // the low itself is not inside the range
  EXPECT_NEAR(b.volumes[1], 4000, 1);
  EXPECT_NEAR(b.volumes[5], 20000, 1);
  EXPECT_NEAR(b.volumes[9], 4000, 1);
  EXPECT_NEAR(chips->totalVolume, 100000, 1e-6);  // all 1000 lots, as shares
  EXPECT_DOUBLE_EQ(chips->remainRatio, 1.0);
}

// A damaged bar beyond what 32-bit thousandths and shares hold stores the largest count;
// a negative volume stores none.
TEST(ChipsTest, BucketsOfADamagedBarStayCounts) {
  // Prices of 5e6 yuan exceed 32-bit thousandths, so the first price saturates at 4294967295; with
  // step 1000 over a span of 1e5 there are 100 buckets and bucket 50 is the peak.
  std::vector<KBar> huge{bar(5e6f, 5.1e6f, 1e10f)};
  auto chips = computeChips(huge, -1, 0, 0, 1000);
  ASSERT_TRUE(chips);
  EXPECT_EQ(chips->buckets.prices.front(), 4294967295u);
  EXPECT_EQ(chips->buckets.volumes[50], 4294967295u);
  std::vector<KBar> negative{bar(10.0f, 11.0f, -1000)};
  chips = computeChips(negative, -1, 0, 0, 0.1);
  ASSERT_TRUE(chips);
  EXPECT_EQ(chips->buckets.volumes[5], 0u);
}

TEST(ChipsTest, FlatBarsAddNoChips) {
  std::vector<KBar> bars{bar(10.0f, 11.0f, 1000)};
  auto without = computeChips(bars, -1, 0, 0, 0.1);
  // A zero-range bar in front of the series must leave every bucket unchanged, whatever its
  // volume.
  bars.insert(bars.begin(), bar(10.5f, 10.5f, 90000));
  auto with = computeChips(bars, -1, 0, 0, 0.1);
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->buckets.volumes, without->buckets.volumes);

  // When every bar is flat there is no span, so no buckets are made and the total is zero, yet a
  // result is still returned.
  std::vector<KBar> flat{bar(10.0f, 10.0f, 500), bar(10.0f, 10.0f, 700)};
  auto none = computeChips(flat, -1, 0, 0, 0.1);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->totalVolume, 0);
  EXPECT_TRUE(none->buckets.prices.empty());
}

// Each steady bar holds 1000 lots, that is 100 000 shares, which makes the window lengths below
// easy to count.
TEST(ChipsTest, WindowReachesBackToOneAndAHalfTimesTheShares) {
  std::vector<KBar> bars = steadyBars(400);  // 100 000 shares a bar
  struct Case {
    double shares;
    int start;
  } cases[] = {
      {0, 400 - 150},                 // unknown: the last 150 bars
      {chipShares(50.0f), 400 - 150}, // 50 万股 counts as unknown
      {1000000, 400 - 16},            // 16 bars are the first to exceed 1 500 000
      {1e12, 0},                      // never exceeded: from the first bar
  };
  // For 1 000 000 shares the window grows until it holds more than 1.5 times that: 15 bars give
  // exactly 1 500 000, so the 16th bar is the first to exceed it.
  for (const Case& c : cases) {
    auto chips = computeChips(bars, -1, 0, c.shares, 0.01);
    ASSERT_TRUE(chips);
    EXPECT_EQ(chips->startIndex, c.start) << c.shares;
    EXPECT_EQ(chips->endIndex, 399);
  }
  EXPECT_EQ(chipShares(50.0f), 0.0);
  EXPECT_EQ(chipShares(100.0f), 1000000.0);
}

// An end past the series clamps to the last bar; end 20 with back 5 gives 15, while end 3 with
// back 5 lands before the first bar and yields nothing.
TEST(ChipsTest, EndAndBackPickTheLastBar) {
  std::vector<KBar> bars = steadyBars(40);
  EXPECT_EQ(computeChips(bars, 1000, 0, 0, 0.1)->endIndex, 39);
  EXPECT_EQ(computeChips(bars, 20, 5, 0, 0.1)->endIndex, 15);
  EXPECT_FALSE(computeChips(bars, 3, 5, 0, 0.1));    // the end falls before the series
  EXPECT_FALSE(computeChips(bars, -2, 0, 0, 0.1));
  EXPECT_FALSE(computeChips({}, -1, 0, 0, 0.1));
  // Steps below 1e-4 and a NaN step are refused, while 1e-4 itself is accepted and produces
  // buckets.
  EXPECT_FALSE(computeChips(bars, -1, 0, 0, 0.00009));
  EXPECT_FALSE(computeChips(bars, -1, 0, 0, std::nan("")));
  EXPECT_FALSE(computeChips(bars, -1, 0, 0, 1e-4)->buckets.prices.empty());
}

TEST(ChipsTest, RemainRatioCountsTheVolumeTradedSince) {
  std::vector<KBar> bars = steadyBars(100);  // 100 000 shares a bar
  // 5 bars of 1e7 (shares * 100) against 1.5e6 shares: 1 - 5e7 / 1.5e6 / 100.
  EXPECT_NEAR(computeChips(bars, -1, 5, 1000000, 0.1)->remainRatio, 1 - 5e7 / 1.5e6 / 100, 1e-12);
  // 60 back bars trade 6e8 against 1.5e8, which would give 1 - 4, so the ratio is clamped to 0.
  EXPECT_DOUBLE_EQ(computeChips(bars, -1, 60, 1000000, 0.1)->remainRatio, 0.0);  // clamped
  // Without shares the back bars stand in for them.
  EXPECT_NEAR(computeChips(bars, -1, 5, 0, 0.1)->remainRatio, 1 - 5.0 / 1.5 / 100 / 100, 1e-12);
  // The hold ratio without shares: window bars over 150.
  EXPECT_NEAR(computeChips(bars, -1, 0, 0, 0.1)->holdRatio, 100.0 / 150.0, 1e-9);
  EXPECT_NEAR(computeRecentChips(bars, -1, 30, 0.1)->holdRatio, 30.0 / 150.0, 1e-9);
}

TEST(ChipsTest, BucketsMatchThePlainRule) {
  // A fixed seed keeps the random bars, and so the comparison, the same on each run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> price(8.0f, 12.0f), span(0.0f, 0.8f), volume(0.0f, 50000.0f);
  std::vector<KBar> bars;
  for (int i = 0; i < 300; ++i) {
    float low = price(random);
    bars.push_back({kDay0 + i * 86400, low, low + span(random), low, low, volume(random), 0});
  }
  for (double step : {0.013, 0.1, 0.5, 2.0}) {
    auto chips = computeChips(bars, -1, 0, 0, step);
    ASSERT_TRUE(chips);
    std::vector<double> plain = plainVolumes(bars, chips->startIndex, chips->endIndex, step);
    ASSERT_EQ(chips->buckets.volumes.size(), plain.size()) << step;
    for (std::size_t k = 0; k < plain.size(); ++k)
      ASSERT_EQ(chips->buckets.volumes[k], static_cast<std::uint32_t>(plain[k])) << step << " bucket " << k;
  }
  auto recent = computeRecentChips(bars, 200, 10, 0.05);
  ASSERT_TRUE(recent);
  // computeRecentChips with end 200 and 10 bars covers indices 191 through 200.
  EXPECT_EQ(recent->startIndex, 191);
  EXPECT_EQ(recent->endIndex, 200);
}

TEST(ChipsTest, ExtremesWidenAndKeepASpreadOfThree) {
  std::vector<KBar> bars{bar(10.0f, 11.0f, 1000)};
  auto chips = computeChips(bars, -1, 0, 0, 0.1);
  // maxVolume is the largest bucket (20000) widened by 1 %; minVolume stays 0 here.
  EXPECT_DOUBLE_EQ(chips->minVolume, 0.0);
  EXPECT_NEAR(chips->maxVolume, 20000 * 1.01, 1e-6);
  std::vector<KBar> tiny{bar(10.0f, 11.0f, 0.001f)};
  auto small = computeChips(tiny, -1, 0, 0, 0.1);
  // Even when all buckets are tiny, the minimum and maximum are kept at least 3 apart.
  EXPECT_NEAR(small->maxVolume - small->minVolume, 3.0, 1e-12);
}

TEST(ChipsTest, RatiosAndRanges) {
  ChipBuckets b{{10000, 10100, 10200, 10300}, {100, 300, 500, 100}};
  // Buckets at or below the price count as profit, so at 10.1 the first two buckets give 100 + 300
  // out of 1000.
  EXPECT_DOUBLE_EQ(profitRatio(b, 10.1), 400.0 / 1000);
  EXPECT_DOUBLE_EQ(profitRatio(b, 11.0), 1.0);
  EXPECT_DOUBLE_EQ(profitRatio(b, 9.0), 0.0);
  EXPECT_DOUBLE_EQ(averageCost(b), (10.0 * 100 + 10.1 * 300 + 10.2 * 500 + 10.3 * 100) / 1000);
  ChipBuckets empty{{10000}, {0}};
  // An all-zero bucket set gives 0 rather than dividing by zero.
  EXPECT_EQ(profitRatio(empty, 11), 0.0);
  EXPECT_EQ(averageCost(empty), 0.0);

  // 90 %: trim 50 from each end; the lowest bucket and the highest still hold chips.
  auto r90 = costRange(b, 0.9);
  ASSERT_TRUE(r90);
  EXPECT_DOUBLE_EQ(r90->low, 10.0);
  EXPECT_DOUBLE_EQ(r90->high, 10.3);
  // The concentration is the width of the range over the span of all bucket prices: 0.3 / 0.3
  // here, and 0.1 / 0.3 at 50 %.
  EXPECT_DOUBLE_EQ(r90->concentration, 1.0);
  // 50 %: trim 250: the bottom stops in 10.1, the top in 10.2.
  auto r50 = costRange(b, 0.5);
  ASSERT_TRUE(r50);
  EXPECT_DOUBLE_EQ(r50->low, 10.1);
  EXPECT_DOUBLE_EQ(r50->high, 10.2);
  EXPECT_NEAR(r50->concentration, 0.1 / 0.3, 1e-9);

  // A ratio of 0 trims the whole total of 2, one from each end, so the ends cross and no range is
  // given; mismatched price and volume lengths, ratios outside 0 to 1, and zero volume also give
  // none.
  EXPECT_FALSE(costRange(ChipBuckets{{10000, 10100}, {1, 1}}, 0.0));  // the trimmed ends cross
  EXPECT_FALSE(costRange(ChipBuckets{{10000, 10100}, {1}}, 0.9));
  EXPECT_FALSE(costRange(b, 1.5));
  EXPECT_FALSE(costRange(b, -0.1));
  EXPECT_FALSE(costRange(empty, 0.9));
}

}  // namespace
}  // namespace ostrel
