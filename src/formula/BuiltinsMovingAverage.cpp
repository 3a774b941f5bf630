// Moving averages and window statistics.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

// A scalar first argument comes back unchanged from every function of this file.
bool passScalar(Args args, Value& out) {
  if (args[0].isSeries()) return false;
  out = args[0];
  return true;
}

// The mean of the valid values of the full window ending at i, summed in float and
// divided by N even when some values are INVALID; INVALID before the window is full and
// for N <= 0.
float movingAverage(const Series x, std::uint32_t i, int n) {
  if (n <= 0 || static_cast<std::int64_t>(i) < n - 1) return INVALID;
  float s = 0;
  for (std::uint32_t k = i + 1 - static_cast<std::uint32_t>(n); k <= i; ++k)
    if (x.data[k] != INVALID) s += x.data[k];
  return toFloat(static_cast<double>(s) / n);
}

// Bars are processed in tiles so that the window loops run across neighbouring bars:
// each bar still adds its own window in the same order, so the results are unchanged,
// but several bars share one vector register. A tile is always kTile bars long (the
// last one overlaps its predecessor and writes the same values again), which lets the
// compiler vectorize without a remainder loop; shorter data take the count as it is.
constexpr std::uint32_t kTile = 256;

// The float window sums of movingAverage for bars from..from+count-1, all with a full
// window of n >= 1 bars. Adding 0 in place of skipping an INVALID value leaves the sum
// as it is: a sum that starts at +0 never becomes -0.
template <class Count>
[[gnu::always_inline]] inline void windowSums(const float* __restrict x, std::uint32_t from, Count count, std::uint32_t n,
                float* __restrict sums) {
  for (std::uint32_t t = 0; t < count; ++t) sums[t] = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const float* window = x + from + j + 1 - n;
    for (std::uint32_t t = 0; t < count; ++t) {
      const float v = window[t];
      sums[t] += v != INVALID ? v : 0.0f;
    }
  }
}

// The float sums of squared distances from each bar's mean, over the same windows.
template <class Count>
[[gnu::always_inline]] inline void squareSums(const float* __restrict x, std::uint32_t from, Count count, std::uint32_t n,
                const float* __restrict means, float* __restrict squares) {
  for (std::uint32_t t = 0; t < count; ++t) squares[t] = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const float* values = x + from + j + 1 - n;
    for (std::uint32_t t = 0; t < count; ++t) {
      const double d = static_cast<double>(values[t]) - means[t];
      squares[t] = toFloat(squares[t] + d * d);
    }
  }
}

// Calls tile(from, count) over bars first..length-1 in tiles of kTile bars.
template <class Tile>
void forEachTile(std::uint32_t first, std::uint32_t length, Tile tile) {
  if (first >= length) return;
  if (length - first < kTile) {
    tile(first, length - first);
    return;
  }
  for (std::uint32_t from = first;; from += kTile) {
    if (length - from <= kTile) {
      tile(length - kTile, std::integral_constant<std::uint32_t, kTile>());
      return;
    }
    tile(from, std::integral_constant<std::uint32_t, kTile>());
  }
}

using FullTile = std::integral_constant<std::uint32_t, kTile>;

// MA of the bars from..from+count-1 into r; see windowSums.
template <class Count>
[[gnu::always_inline]] inline void averagesTile(const float* x, std::uint32_t from, Count count, std::uint32_t window,
                                                float* r) {
  float sums[kTile];
  windowSums(x, from, count, window, sums);
  const int n = static_cast<int>(window);
  for (std::uint32_t t = 0; t < count; ++t) r[from + t] = toFloat(static_cast<double>(sums[t]) / n);
}

// STD of the bars from..from+count-1 into r: INVALID where the mean is 0 or INVALID or
// the bar itself is INVALID.
template <class Count>
[[gnu::always_inline]] inline void deviationsTile(const float* x, std::uint32_t from, Count count,
                                                  std::uint32_t window, float* r) {
  const int n = static_cast<int>(window);
  float means[kTile], squares[kTile];
  windowSums(x, from, count, window, means);
  for (std::uint32_t t = 0; t < count; ++t) means[t] = toFloat(static_cast<double>(means[t]) / n);
  squareSums(x, from, count, window, means, squares);
  for (std::uint32_t t = 0; t < count; ++t) {
    const float mean = means[t];
    r[from + t] = mean == 0 || mean == INVALID || x[from + t] == INVALID
                      ? INVALID
                      : toFloat(std::sqrt(static_cast<double>(squares[t]) / (n - 1)));
  }
}

// The full tiles, which hold nearly every bar, also come in a 256-bit vector build (see
// OSTREL_WIDE_VECTOR_CLONES). Both run the same IEEE operations on every element, so the
// results are the same bits: this file never contracts a multiplication and an addition
// into one (see CMakeLists.txt), and AVX2 alone brings no fused multiply-add.

OSTREL_WIDE_VECTOR_CLONES void fullTileAverages(const float* x, std::uint32_t from, std::uint32_t window, float* r) {
  averagesTile(x, from, FullTile(), window, r);
}

OSTREL_WIDE_VECTOR_CLONES void fullTileDeviations(const float* x, std::uint32_t from, std::uint32_t window,
                                                  float* r) {
  deviationsTile(x, from, FullTile(), window, r);
}

// MA over a constant period: the same values as movingAverage bar by bar.
void movingAverages(const Series x, Series r, int n) {
  if (n <= 0) {
    fillSeries(r, INVALID);
    return;
  }
  const std::uint32_t window = static_cast<std::uint32_t>(n);
  const std::uint32_t firstFull = std::min<std::uint32_t>(window - 1, x.length);
  for (std::uint32_t i = 0; i < firstFull; ++i) r.data[i] = INVALID;
  forEachTile(firstFull, x.length, [&](std::uint32_t from, auto count) {
    if constexpr (std::is_same_v<decltype(count), FullTile>) {
      fullTileAverages(x.data, from, window, r.data);
    } else {
      averagesTile(x.data, from, count, window, r.data);
    }
  });
}

// One step of the exponential averages, toFloat((keep·previous + weight·v) / divisor),
// mostly without the division. The averages are recurrences, each bar waiting for the
// previous result, so the step is first taken on the shortest chain: previous times
// keep/divisor plus v times weight/divisor, the second product not waiting for the
// previous bar. With u = 2^-53, that sum and the rounded division both lie within
// 4u·(|keep·previous| + |weight·v|)/divisor of the true quotient, so within
// 2^-50·(|t1| + |t2|) of each other (t1, t2 the two products). Rounding to float only
// changes at the midpoints between floats; when the fast sum rounds to a float f and
// lies nearer f than the nearer midpoint by more than that bound, the division rounds to
// f as well. Otherwise (near a midpoint, after cancellation, a zero, subnormal, infinite
// or NaN result, unusable factors) the step is computed as it stands, with NaN operands
// passed on as the step has always passed them: of two NaNs the left one.
class AverageStep {
 public:
  AverageStep(double keep, double weight, double divisor)
      : keep_(keep), weight_(weight), divisor_(divisor), keepShare_(keep * (1.0 / divisor)),
        weightShare_(weight * (1.0 / divisor)),
        usable_(std::isnormal(1.0 / divisor) && usableFactor(keepShare_) && usableFactor(weightShare_)) {}

  float operator()(float previousFloat, float vFloat) const {
    const double previous = previousFloat, v = vFloat;
    if (usable_) {
      const double t1 = keepShare_ * previous, t2 = weightShare_ * v;
      const double q = t1 + t2;
      const float f = static_cast<float>(q);
      if (std::fabs(q - static_cast<double>(f)) + (std::fabs(t1) + std::fabs(t2)) * kErrorBound < midpointDistance(f))
        return f;
    }
    const double a = std::isnan(previous) ? previous : keep_ * previous;
    const double b = std::isnan(v) ? v : weight_ * v;
    const double s = std::isnan(a) ? a : a + b;
    return toFloat(std::isnan(s) ? s : s / divisor_);
  }

 private:
  // The error bound above, doubled to cover the rounding of the test itself.
  static constexpr double kErrorBound = 0x1p-49;
  // A factor the error bound holds for: 0, or far from the subnormal range, so that its
  // products with floats stay normal doubles.
  static bool usableFactor(double f) { return f == 0 || (std::isfinite(f) && std::fabs(f) > 0x1p-800); }
  // The distance from f to its nearer rounding midpoint: half its ulp, or a quarter when f
  // is a power of two (the ulp below is half as large); 0 (never safe) for zeros,
  // subnormals, infinities and NaNs.
  static double midpointDistance(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent == 0 || exponent == 0xFF) return 0;
    const bool powerOfTwo = (bits & 0x7FFFFF) == 0;
    const std::uint64_t distanceBits = static_cast<std::uint64_t>(exponent + (1023 - 127) - (powerOfTwo ? 25 : 24)) << 52;
    double distance;
    std::memcpy(&distance, &distanceBits, sizeof distance);
    return distance;
  }
  double keep_, weight_, divisor_, keepShare_, weightShare_;
  bool usable_;
};

// The recursive smoothing shared by SMA and DMA: bar 0 is X[0] as it is, the first valid
// value from bar 1 on starts over, INVALID bars stay INVALID.
template <class Step>
void smooth(const Series x, Series r, Step step) {
  if (x.length == 0) return;
  float previous = r.data[0] = x.data[0];
  bool started = false;
  for (std::uint32_t i = 1; i < x.length; ++i) {
    if (x.data[i] == INVALID) {
      previous = INVALID;
    } else if (!started) {
      previous = x.data[i];
      started = true;
    } else {
      previous = step(previous, x.data[i]);
    }
    r.data[i] = previous;
  }
}

}  // namespace

// Simple moving average; a series N is read at each bar. N <= 0 gives INVALID on every bar.
bool ma(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto period = PerBarCount::of(args[1]);
  if (!period) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (!period->isSeries()) {
    movingAverages(x, r, period->at(0));
    out = Value::series(r);
    return true;
  }
  for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = movingAverage(x, i, period->at(i));
  out = Value::series(r);
  return true;
}

// EMA, EXPMA and EXPMEMA: starts at the first valid value; after a gap the INVALID
// previous result is used as a number.
bool ema(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto n = numberOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  const AverageStep step(*n - 1, 2.0, *n + 1);
  bool started = false;
  float previous = INVALID;
  for (std::uint32_t i = 0; i < x.length; ++i) {
    const float v = x.data[i];
    if (v == INVALID) {
      previous = INVALID;
    } else if (!started) {
      previous = v;
      started = true;
    } else {
      previous = step(previous, v);
    }
    r.data[i] = previous;
  }
  out = Value::series(r);
  return true;
}

// Weighted moving average: ((N-M)·previous + M·X) / N with N and M truncated.
bool sma(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto n = countOf(args[1]);
  const auto m = countOf(args[2]);
  if (!n || !m) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  const AverageStep step(static_cast<double>(*n) - *m, *m, *n);
  smooth(x, r, [&](float previous, float v) { return step(previous, v); });
  out = Value::series(r);
  return true;
}

// Dynamic moving average with weight A; a series A is read at each bar without any
// INVALID test.
bool dma(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const Series x = args[0].asSeries();
  if (args[1].isSeries()) {
    const Series a = args[1].asSeries();
    const Series r = newSeries(runtime, x.length);
    r.data[0] = x.data[0];
    for (std::uint32_t i = 1; i < x.length; ++i) {
      const double w = i < a.length ? a.data[i] : INVALID;
      r.data[i] = toFloat((1.0 - w) * r.data[i - 1] + w * x.data[i]);
    }
    out = Value::series(r);
    return true;
  }
  const auto a = numberOf(args[1]);
  if (!a) return false;
  const Series r = newSeries(runtime, x.length);
  const double w = *a;
  smooth(x, r, [&](float previous, float v) {
    return toFloat((1.0 - w) * static_cast<double>(previous) + w * static_cast<double>(v));
  });
  out = Value::series(r);
  return true;
}

// Sample standard deviation around the moving average; INVALID where the mean is 0 or
// INVALID or the bar itself is INVALID. The squares are summed in float.
bool stdDev(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (*n <= 0) {
    fillSeries(r, INVALID);
    out = Value::series(r);
    return true;
  }
  const std::uint32_t window = static_cast<std::uint32_t>(*n);
  const std::uint32_t firstFull = std::min<std::uint32_t>(window - 1, x.length);
  for (std::uint32_t i = 0; i < firstFull; ++i) r.data[i] = INVALID;
  forEachTile(firstFull, x.length, [&](std::uint32_t from, auto count) {
    if constexpr (std::is_same_v<decltype(count), FullTile>) {
      fullTileDeviations(x.data, from, window, r.data);
    } else {
      deviationsTile(x.data, from, count, window, r.data);
    }
  });
  out = Value::series(r);
  return true;
}

// Mean absolute deviation; INVALID for the first N bars, everywhere for N <= 1 or more
// bars than the data hold. Values are taken as they are.
bool aveDev(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (*n <= 1 || x.length < static_cast<std::uint32_t>(*n)) {
    fillSeries(r, INVALID);
  } else {
    const std::uint32_t window = static_cast<std::uint32_t>(*n);
    for (std::uint32_t i = 0; i < x.length; ++i) {
      if (i < window) {
        r.data[i] = INVALID;
        continue;
      }
      float s = 0;
      for (std::uint32_t k = i + 1 - window; k <= i; ++k) s += x.data[k];
      const double mean = static_cast<double>(s) / window;
      double deviation = 0;
      for (std::uint32_t k = i + 1 - window; k <= i; ++k) deviation += std::fabs(x.data[k] - mean);
      r.data[i] = toFloat(deviation / window);
    }
  }
  out = Value::series(r);
  return true;
}

// Least-squares slope over the N bars ending at i; INVALID values are skipped without
// taking a coordinate, the divisor stays N.
bool slope(FormulaRuntime& runtime, Args args, Value& out) {
  if (passScalar(args, out)) return true;
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) {
    if (static_cast<std::int64_t>(i) < *n || x.data[i] == INVALID) {
      r.data[i] = INVALID;
      continue;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0, coordinate = *n - 1;
    for (std::int64_t j = i; j > static_cast<std::int64_t>(i) - *n; --j) {
      const float v = x.data[j];
      if (v == INVALID) continue;
      sx += coordinate;
      sy += v;
      sxx += coordinate * coordinate;
      sxy += coordinate * v;
      coordinate -= 1;
    }
    r.data[i] = toFloat((sxy - sx * sy / *n) / (sxx - sx * sx / *n));
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
