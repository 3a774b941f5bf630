// WINNER(P): the share of the chips (the volume of the latest bars whose total reaches the
// circulating capital, spread over each bar's range as a triangle) that were bought at or
// below the price P. A scalar P compares every bar with that one price.
#include <cmath>
#include <vector>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

constexpr double kSharesPerLot = 100;
constexpr double kLevelStep = 0.003;  // of the bar's range
constexpr double kFlatRange = 0.0001;
constexpr double kNoChips = 0.0001;
constexpr double kLevelScale = 1000;  // levels are kept in thousandths

double capitalOf(FormulaRuntime& runtime) {
  Value capital;
  if (!runtime.get(u"CAPITAL", capital)) return 0;
  return numberOf(capital).value_or(0);
}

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
  const float* high = data.high.data();
  const float* low = data.low.data();
  const float* volume = data.volume.data();
  const double capital = capitalOf(runtime);
  const Series r = newSeries(runtime, n);
  std::vector<double> levels, chips;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The bars whose volume makes up the circulating capital, newest first.
    std::uint32_t oldest = i;
    for (double total = volume[i] * kSharesPerLot; total < capital && oldest > 0;)
      total += volume[--oldest] * kSharesPerLot;

    const double lo = low[i], hi = high[i];
    if (hi <= lo) {
      r.data[i] = 0;
      continue;
    }
    const double step = (hi - lo) * kLevelStep;
    levels.clear();
    for (double level = lo; level < hi; level += step) levels.push_back(level);
    chips.assign(levels.size(), 0.0);
    for (std::uint32_t k = i + 1; k-- > oldest;) {
      const double kLow = low[k], kHigh = high[k], range = kHigh - kLow;
      if (range <= kFlatRange) continue;
      const double v = range > step ? volume[k] * step / range : volume[k];
      for (std::size_t t = 0; t < levels.size(); ++t) {
        const double level = levels[t];
        if (kLow < level && level < kHigh) chips[t] += v * 4 * std::min(level - kLow, kHigh - level) / range;
      }
    }
    const double p = fixedPrice ? *fixedPrice : (i < price.length ? price.data[i] : INVALID);
    double total = 0, below = 0;
    for (std::size_t t = 0; t < levels.size(); ++t) {
      const double c = std::trunc(chips[t]);
      total += c;
      if (std::trunc(levels[t] * kLevelScale) / kLevelScale <= p) below += c;
    }
    r.data[i] = total > kNoChips ? toFloat(below / total) : 0.0f;
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
