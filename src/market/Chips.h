#pragma once
// The chip distribution: at which prices the shares of a stock were bought. The volume of
// a window of bars is spread over each bar's price range with a triangular density that
// peaks mid-range, and summed into price buckets of a fixed width. The window reaches back
// until its volume covers 150 % of the circulating shares, or 150 bars without them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "market/Records.h"

namespace ostrel {

inline constexpr double kChipTurnoverFactor = 1.5;        // the window covers 150 % of the shares
inline constexpr double kMinCirculatingShares = 1000000;  // fewer shares count as unknown
inline constexpr double kMinChipStep = 0.0001;

struct ChipBuckets {
  std::vector<std::uint32_t> prices;   // thousandths of a yuan, ascending
  std::vector<std::uint32_t> volumes;  // shares, truncated
};

struct ChipDistribution {
  int startIndex = 0;
  int endIndex = 0;  // the last bar of the window
  ChipBuckets buckets;
  double minVolume = 0;  // smallest and largest bucket volume, widened by 1 %
  double maxVolume = 0;
  double totalVolume = 0;  // sum of the untruncated bucket volumes
  double holdRatio = 0;    // the window's volume over 150 % of the shares, 0..1
  double remainRatio = 1;  // computeChips: the share of the window's chips still held after the back bars
};

struct CostRange {
  double low = 0;
  double high = 0;
  double concentration = 0;  // (high - low) over the whole bucket span, 0..1
};

// Circulating shares of a finance record (10 000 shares) as shares; 0 when there are fewer
// than kMinCirculatingShares, which counts as unknown.
double chipShares(float circulatingTenThousands);

// The distribution of the window ending back bars before endIndex (-1 or past the series:
// the last bar). shares: circulating shares, 0 when unknown. Nothing for an empty series,
// an end before the first bar or a step below kMinChipStep.
std::optional<ChipDistribution> computeChips(std::span<const KBar> bars, int endIndex, int back, double shares,
                                             double step);
// The distribution of the fixed window of the n bars ending at endIndex.
std::optional<ChipDistribution> computeRecentChips(std::span<const KBar> bars, int endIndex, int n, double step);

// The share of the chips bought at or below price; 0 without volume.
double profitRatio(const ChipBuckets& buckets, double price);
// The volume-weighted mean bucket price in yuan; 0 without volume.
double averageCost(const ChipBuckets& buckets);
// The price range holding the middle share (0..1) of the chips, trimming equal volume from
// both ends. Nothing for inconsistent buckets, a share outside 0..1, no volume or trimmed
// ends that cross.
std::optional<CostRange> costRange(const ChipBuckets& buckets, double share);

}  // namespace ostrel
