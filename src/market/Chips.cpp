/*
 * Builds chip distributions from a span of bars and reads figures out of their buckets.
 * computeChips and computeRecentChips resolve the end bar, choose a window (windowStart or a fixed
 * bar count) and pass it to distribute, which spreads each bar's volume over price buckets and
 * fills in the extremes and ratios. profitRatio, averageCost and costRange work on a ChipBuckets
 * alone and rely on its prices ascending, as distribute stores them. Nothing is kept between
 * calls.
 */
#include "market/Chips.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

constexpr int kWindowBars = 150;             // the window without a share count
constexpr double kSharesPerLot = 100.0;
constexpr double kRangeEpsilon = 0.0001;     // a bar's range and a sum count only above this
constexpr double kExtremeMargin = 0.01;      // bucket extremes widen by 1 %
constexpr double kMinVolumeSpread = 3.0;
constexpr double kThousandths = 1000.0;
constexpr double kRoundingNoise = 1e-7;      // p = L + k * step lands a hair below a whole thousandth
constexpr std::size_t kMaxBuckets = 1u << 22;  // a step far too fine for the range fails instead
constexpr double kMaxStoredCount = 4294967295.0;

// Bucket prices (thousandths) and volumes are stored as 32-bit counts: the negative, NaN
// and too large values of a damaged bar become 0 or the largest count.
std::uint32_t storedCount(double value) {
  // NaN fails value > 0 and becomes 0; values above the 32-bit maximum are capped first, because
  // casting an out-of-range double to an unsigned integer is undefined.
  return value > 0 ? static_cast<std::uint32_t>(std::min(value, kMaxStoredCount)) : 0;
}

// The end bar: -1 or past the series means the last; other negative indices are before it.
std::optional<int> resolveEnd(std::span<const KBar> bars, int endIndex) {
  const int count = static_cast<int>(bars.size());
  // An endIndex below -1 gives nothing rather than counting back from the last bar.
  if (count == 0 || endIndex < -1) return std::nullopt;
  return endIndex == -1 || endIndex >= count ? count - 1 : endIndex;
}

// Where the window of a distribution ending at end starts.
int windowStart(std::span<const KBar> bars, int end, double shares) {
  if (shares <= 0) return std::max(0, end - kWindowBars + 1);
  const double limit = kChipTurnoverFactor * shares;
  double sum = 0;
  int i = end;
  // Walks back from end adding each bar's shares (lots × 100) until the sum exceeds 150 % of
  // shares; the bar that crosses the limit stays in the window. Example: 1,000,000 shares give a
  // limit of 1,500,000, and bars of 4,000 lots reach 1,600,000 at the fourth bar counting end, so
  // the window holds four bars. If the sum never exceeds the limit, i ends at -1 and the window
  // starts at bar 0.
  for (; i >= 0; --i) {
    sum += static_cast<double>(bars[static_cast<std::size_t>(i)].volume) * kSharesPerLot;
    if (sum > limit) break;
  }
  return std::max(0, i);
}

// Buckets, extremes, total and hold ratio of the bars [start, end].
std::optional<ChipDistribution> distribute(std::span<const KBar> bars, int start, int end, double shares, double step) {
  // The negated comparison also rejects a NaN step.
  if (!(step >= kMinChipStep) || start > end) return std::nullopt;
  const std::span<const KBar> window = bars.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1));
  double L = window.front().low;
  double H = window.front().high;
  for (const KBar& bar : window) {
    L = std::min(L, static_cast<double>(bar.low));
    H = std::max(H, static_cast<double>(bar.high));
  }
  auto priceOf = [L, step](std::size_t k) { return L + static_cast<double>(k) * step; };
  // Buckets lie at L, L + step, ... while below H.
  std::size_t count = 0;
  // The buckets are exactly the k with L + k·step < H; the ceil estimate is nudged both ways
  // because the floating division can be off by one. Example: L 10, H 10.5 and step 0.1 give
  // buckets 10.0 to 10.4, five in all. A window whose high equals its low gets no buckets, and an
  // estimate above kMaxBuckets or NaN gives nothing.
  if (H > L) {
    const double estimate = std::ceil((H - L) / step);
    if (!(estimate <= static_cast<double>(kMaxBuckets))) return std::nullopt;
    count = static_cast<std::size_t>(estimate);
    while (count > 0 && priceOf(count - 1) >= H) --count;
    while (priceOf(count) < H) ++count;
  }

  std::vector<double> volumes(count, 0.0);
  for (const KBar& bar : window) {
    const double low = bar.low, high = bar.high;
    const double range = high - low;
    // Bars with no real range, or a NaN one, add nothing.
    if (!(range > kRangeEpsilon)) continue;
    const double barShares = static_cast<double>(bar.volume) * kSharesPerLot;
    // w is the bar's volume per step of its range, so a bar narrower than one step puts its whole
    // volume on each bucket inside it.
    const double w = step < range ? barShares * step / range : barShares;
    // Only the buckets strictly inside the bar's range receive anything.
    std::size_t k = static_cast<std::size_t>(std::max(0.0, std::floor((low - L) / step)));
    while (k > 0 && priceOf(k - 1) > low) --k;
    while (k < count && priceOf(k) <= low) ++k;
    for (; k < count; ++k) {
      const double p = priceOf(k);
      if (p >= high) break;
      // The factor min(high - p, p - low) · 4 / range rises from 0 at the ends to 2 mid-range, so
      // the buckets of a bar add up to about its volume. Example: low 10, high 10.4, step 0.1 and
      // 100 lots give w 2,500, and buckets 10.1, 10.2 and 10.3 receive 2,500, 5,000 and 2,500.
      volumes[k] += w * std::min(high - p, p - low) * 4 / range;
    }
  }

  ChipDistribution chips;
  chips.startIndex = start;
  chips.endIndex = end;
  chips.buckets.prices.resize(count);
  chips.buckets.volumes.resize(count);
  double smallest = count > 0 ? volumes[0] : 0.0;
  double largest = smallest;
  for (std::size_t k = 0; k < count; ++k) {
    chips.buckets.prices[k] = storedCount(std::floor(priceOf(k) * kThousandths + kRoundingNoise));
    chips.buckets.volumes[k] = storedCount(volumes[k]);
    chips.totalVolume += volumes[k];
    smallest = std::min(smallest, volumes[k]);
    largest = std::max(largest, volumes[k]);
  }
  // An empty distribution has both extremes at 0, and the minimum spread then makes the range
  // 0..3.
  chips.minVolume = smallest - std::fabs(smallest) * kExtremeMargin;
  chips.maxVolume = largest + std::fabs(largest) * kExtremeMargin;
  if (chips.maxVolume - chips.minVolume < kMinVolumeSpread) chips.maxVolume = chips.minVolume + kMinVolumeSpread;

  // Without shares, S is derived from the window itself as totalVolume · 100 over its bar count;
  // holdRatio falls back to 1 when S is not above the epsilon.
  const double S = shares > 0 ? shares : chips.totalVolume * kSharesPerLot / (end - start + 1);
  chips.holdRatio = S > kRangeEpsilon ? std::clamp(chips.totalVolume / (S * kChipTurnoverFactor), 0.0, 1.0) : 1.0;
  return chips;
}

}  // namespace

double chipShares(float circulatingTenThousands) {
  const double shares = static_cast<double>(circulatingTenThousands) * 10000.0;
  // Example: 99.5 ten-thousands is 995,000 shares, below the minimum, so 0 is returned.
  return shares >= kMinCirculatingShares ? shares : 0.0;
}

std::optional<ChipDistribution> computeChips(std::span<const KBar> bars, int endIndex, int back, double shares,
                                             double step) {
  const std::optional<int> last = resolveEnd(bars, endIndex);
  if (!last || back < 0) return std::nullopt;
  const int end = *last - back;
  if (end < 0) return std::nullopt;
  // Negative and NaN share counts are treated as unknown.
  if (!(shares > 0)) shares = 0;
  std::optional<ChipDistribution> chips = distribute(bars, windowStart(bars, end, shares), end, shares, step);
  // With back 0, remainRatio keeps its default of 1.
  if (!chips || back == 0) return chips;

  // The back bars' volume (shares * 100) against 150 % of the shares: what of the window's
  // chips has changed hands since.
  double traded = 0;
  for (int i = end + 1; i <= *last; ++i) traded += static_cast<double>(bars[static_cast<std::size_t>(i)].volume) * kSharesPerLot * 100.0;
  // Example: 1,000,000 shares and 500 lots in the back bars give traded 5,000,000 and remainRatio
  // 1 - 5,000,000 / 1,500,000 / 100, about 0.967; the factors of 100 cancel, leaving 50,000 shares
  // against 1,500,000. With unknown shares and no traded volume S is 0 and remainRatio is 0.
  const double S = shares > 0 ? shares : traded * 100.0 / back;
  chips->remainRatio = S > kRangeEpsilon ? std::clamp(1.0 - traded / (S * kChipTurnoverFactor) / 100.0, 0.0, 1.0) : 0.0;
  return chips;
}

std::optional<ChipDistribution> computeRecentChips(std::span<const KBar> bars, int endIndex, int n, double step) {
  const std::optional<int> end = resolveEnd(bars, endIndex);
  if (!end || n < 1) return std::nullopt;
  // shares is passed as 0, so holdRatio here comes from the window's own volume.
  return distribute(bars, std::max(0, *end - n + 1), *end, 0.0, step);
}

double profitRatio(const ChipBuckets& buckets, double price) {
  double below = 0, total = 0;
  const std::size_t n = std::min(buckets.prices.size(), buckets.volumes.size());
  for (std::size_t k = 0; k < n; ++k) {
    total += buckets.volumes[k];
    // Buckets past the shorter of the two vectors are ignored; a bucket priced exactly at price
    // counts as at or below it.
    if (buckets.prices[k] / kThousandths <= price) below += buckets.volumes[k];
  }
  return total > kRangeEpsilon ? below / total : 0.0;
}

double averageCost(const ChipBuckets& buckets) {
  double weighted = 0, total = 0;
  const std::size_t n = std::min(buckets.prices.size(), buckets.volumes.size());
  for (std::size_t k = 0; k < n; ++k) {
    total += buckets.volumes[k];
    weighted += static_cast<double>(buckets.volumes[k]) * (buckets.prices[k] / kThousandths);
  }
  return total > kRangeEpsilon ? weighted / total : 0.0;
}

std::optional<CostRange> costRange(const ChipBuckets& buckets, double share) {
  if (buckets.prices.size() != buckets.volumes.size() || !(share >= 0.0 && share <= 1.0)) return std::nullopt;
  double total = 0;
  for (std::uint32_t v : buckets.volumes) total += v;
  if (!(total > kRangeEpsilon)) return std::nullopt;
  // The same volume is trimmed from each end: low is the first bucket where the running volume
  // from the bottom exceeds the trim, high likewise from the top. Example: volumes 10, 20, 30, 40
  // with share 0.5 trim 25 per side, giving low bucket 1 and high bucket 3. With share 0 and
  // volumes 50, 50 the two pass each other (low 1, high 0) and nothing is returned.
  const double trim = total * (1.0 - share) / 2.0;
  const int n = static_cast<int>(buckets.volumes.size());
  int low = -1, high = -1;
  double e = trim;
  for (int k = 0; k < n; ++k) {
    e -= buckets.volumes[static_cast<std::size_t>(k)];
    if (e < 0) {
      low = k;
      break;
    }
  }
  e = trim;
  for (int k = n - 1; k >= 0; --k) {
    e -= buckets.volumes[static_cast<std::size_t>(k)];
    if (e < 0) {
      high = k;
      break;
    }
  }
  if (low < 0 || high < low) return std::nullopt;
  CostRange range;
  range.low = buckets.prices[static_cast<std::size_t>(low)] / kThousandths;
  range.high = buckets.prices[static_cast<std::size_t>(high)] / kThousandths;
  const double span = (static_cast<double>(buckets.prices.back()) - buckets.prices.front()) / kThousandths;
  // When all buckets share one price the span is not above the epsilon and concentration stays 0.
  if (span > kRangeEpsilon) range.concentration = std::clamp((range.high - range.low) / span, 0.0, 1.0);
  return range;
}

}  // namespace ostrel
