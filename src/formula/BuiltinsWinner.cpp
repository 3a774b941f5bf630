// WINNER(P): the profit ratio at P, the share of the chips bought at or below P. The chips
// are the shares traded in the latest bars, walking back until they add up to the
// circulating shares, each bar's shares spread over its range as a triangle peaking at
// the middle, as the chip distribution does. VOL is in lots and CAPITAL in lots, so the
// walk compares shares with shares (VOL·100 with CAPITAL·100). The price levels span the
// whole window, lowest low to highest high, so chips below today's range count as well.
// A scalar P compares every bar with that one price.
#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

constexpr double kSharesPerLot = 100;
constexpr double kLevelStep = 0.003;  // of the window's price span
constexpr double kFlatRange = 0.0001;
constexpr double kNoChips = 0.0001;
constexpr double kLevelScale = 1000;  // levels are compared in thousandths of a yuan
// 1 / kLevelStep levels span the window; rounding may add one. The cap only guards
// against spans that are not finite numbers.
constexpr std::size_t kMaxLevels = 400;

double capitalOf(FormulaRuntime& runtime) {
  Value capital;
  if (!runtime.get(u"CAPITAL", capital)) return 0;
  return numberOf(capital).value_or(0);
}

// A price or volume that stands for something: not INVALID, not infinite, not NaN.
bool usable(float v) { return v != INVALID && std::isfinite(v); }

}  // namespace

bool winner(FormulaRuntime& runtime, Args args, Value& out) {
  Series price;
  std::optional<double> fixedPrice;
  if (args[0].isSeries()) {
    price = args[0].asSeries();
  } else {
    fixedPrice = numberOf(args[0]);
    if (!fixedPrice) return false;
  }
  DataContext& data = runtime.data();
  const std::uint32_t n = data.barCount();
  const float* high = data.high().data();
  const float* low = data.low().data();
  const float* volume = data.volume().data();
  const double circulatingShares = capitalOf(runtime) * kSharesPerLot;
  auto sharesOf = [&](std::uint32_t k) { return usable(volume[k]) ? volume[k] * kSharesPerLot : 0.0; };
  auto takesPart = [&](std::uint32_t k) { return usable(low[k]) && usable(high[k]) && usable(volume[k]); };

  const Series r = newSeries(runtime, n);
  std::vector<double> chips;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The bars whose shares make up the circulating shares, newest first.
    std::uint32_t oldest = i;
    for (double total = sharesOf(i); total < circulatingShares && oldest > 0;) total += sharesOf(--oldest);

    double lo = 0, hi = 0;
    bool any = false;
    for (std::uint32_t k = oldest; k <= i; ++k) {
      if (!takesPart(k)) continue;
      lo = any ? std::min(lo, static_cast<double>(low[k])) : low[k];
      hi = any ? std::max(hi, static_cast<double>(high[k])) : high[k];
      any = true;
    }
    if (!any || !(hi > lo)) {
      r.data[i] = 0;
      continue;
    }
    const double step = (hi - lo) * kLevelStep;
    std::size_t levels = 0;
    while (levels < kMaxLevels && lo + static_cast<double>(levels) * step < hi) ++levels;
    chips.assign(levels, 0.0);
    for (std::uint32_t k = oldest; k <= i; ++k) {
      if (!takesPart(k)) continue;
      const double kLow = low[k], kHigh = high[k], range = kHigh - kLow;
      if (range <= kFlatRange) continue;
      const double shares = volume[k] * kSharesPerLot;
      const double v = range > step ? shares * step / range : shares;
      // Only the levels strictly inside the bar's range receive its chips.
      const auto first = static_cast<std::size_t>(std::max(0.0, std::floor((kLow - lo) / step)));
      for (std::size_t t = first; t < levels; ++t) {
        const double level = lo + static_cast<double>(t) * step;
        if (level >= kHigh) break;
        if (kLow < level) chips[t] += v * 4 * std::min(level - kLow, kHigh - level) / range;
      }
    }
    const double p = fixedPrice ? *fixedPrice : (i < price.length ? price.data[i] : INVALID);
    double total = 0, below = 0;
    for (std::size_t t = 0; t < levels; ++t) {
      const double c = std::trunc(chips[t]);
      total += c;
      if (std::trunc((lo + static_cast<double>(t) * step) * kLevelScale) / kLevelScale <= p) below += c;
    }
    r.data[i] = total > kNoChips ? toFloat(below / total) : 0.0f;
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
