// Functions over the window of the latest N bars. Where a series is passed for N, the
// window functions (HHV, LLV, COUNT, EVERY, SUM) read the period at each bar.
#include <algorithm>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

constexpr std::uint32_t kTile = 256;

// One tile of extremes for bars from..from+kTile-1, all with a full window of n bars:
// each bar takes its window in the same order as the per-bar loop, but the loop runs
// across neighbouring bars so that they share vector registers.
template <class Better>
[[gnu::always_inline]] inline void extremeTile(const float* __restrict x, std::uint32_t from, std::uint32_t n, float* __restrict r,
                 Better better) {
  float m[kTile];
  for (std::uint32_t t = 0; t < kTile; ++t) m[t] = x[from + t];
  for (std::uint32_t j = 0; j + 1 < n; ++j) {
    const float* values = x + from + j + 1 - n;
    for (std::uint32_t t = 0; t < kTile; ++t) {
      const float v = values[t];
      m[t] = better(v, m[t]) && v != INVALID ? v : m[t];
    }
  }
  for (std::uint32_t t = 0; t < kTile; ++t) r[from + t] = m[t];
}

// HHV's and LLV's comparisons.
struct Higher {
  bool operator()(float v, float m) const { return m < v; }
};
struct Lower {
  bool operator()(float v, float m) const { return m > v; }
};

// The tiles of HHV and LLV, also in a 256-bit vector build: comparisons and picks only,
// the same bits in either build.
OSTREL_WIDE_VECTOR_CLONES void extremeTileOf(Higher, const float* x, std::uint32_t from, std::uint32_t n, float* r) {
  extremeTile(x, from, n, r, Higher());
}
OSTREL_WIDE_VECTOR_CLONES void extremeTileOf(Lower, const float* x, std::uint32_t from, std::uint32_t n, float* r) {
  extremeTile(x, from, n, r, Lower());
}

// HHV or LLV over a constant period n >= 2: the same values as the per-bar loop of
// extreme. Bars before the first full window, and data too short for one tile, take the
// per-bar loop; the last tile overlaps its predecessor and writes the same values again.
template <class Better>
void extremes(const Series x, Series r, std::uint32_t n, Better better) {
  std::uint32_t tiled = n - 1;
  if (x.length < tiled || x.length - tiled < kTile) tiled = x.length;
  for (std::uint32_t i = 0; i < tiled; ++i) {
    float m = x.data[i];
    for (std::uint32_t k = windowStart(i, static_cast<int>(n)); k < i; ++k) {
      const float v = x.data[k];
      if (better(v, m) && v != INVALID) m = v;
    }
    r.data[i] = m;
  }
  for (std::uint32_t from = tiled; from < x.length; from += kTile)
    extremeTileOf(better, x.data, std::min(from, x.length - kTile), n, r.data);
}

// HHV and LLV: the extreme of the window, INVALID neighbours never taking part. An INVALID
// bar itself stays the start value, so LLV keeps it and HHV climbs over it.
template <class Better>
bool extreme(FormulaRuntime& runtime, Args args, Value& out, Better better) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto period = PerBarCount::of(args[1]);
  if (!period) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (!period->isSeries() && period->at(0) > 1) {
    extremes(x, r, static_cast<std::uint32_t>(period->at(0)), better);
    out = Value::series(r);
    return true;
  }
  for (std::uint32_t i = 0; i < x.length; ++i) {
    float m = x.data[i];
    for (std::uint32_t k = windowStart(i, period->at(i)); k < i; ++k) {
      const float v = x.data[k];
      if (better(v, m) && v != INVALID) m = v;
    }
    r.data[i] = m;
  }
  out = Value::series(r);
  return true;
}

// HHVBARS and LLVBARS: bars since the extreme. Over a window, ties go to the oldest bar;
// over all bars (N <= 0, a negative N read like 0) ties go to the newest bar.
template <class AtLeastAsGood>
bool extremeBars(FormulaRuntime& runtime, Args args, Value& out, AtLeastAsGood atLeastAsGood) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (*n >= 1) {
    for (std::uint32_t i = 0; i < x.length; ++i) {
      float best = x.data[i];
      std::uint32_t bestBar = i;
      for (std::uint32_t k = i; k-- > windowStart(i, *n);) {
        if (atLeastAsGood(x.data[k], best)) {
          best = x.data[k];
          bestBar = k;
        }
      }
      r.data[i] = toFloat(i - bestBar);
    }
  } else if (x.length > 0) {
    float best = x.data[0];
    std::uint32_t bestBar = 0;
    r.data[0] = 0;
    for (std::uint32_t i = 1; i < x.length; ++i) {
      if (atLeastAsGood(x.data[i], best)) {
        best = x.data[i];
        bestBar = i;
      }
      r.data[i] = toFloat(i - bestBar);
    }
  }
  out = Value::series(r);
  return true;
}

}  // namespace

bool hhv(FormulaRuntime& runtime, Args args, Value& out) {
  return extreme(runtime, args, out, Higher());
}

bool llv(FormulaRuntime& runtime, Args args, Value& out) {
  return extreme(runtime, args, out, Lower());
}

bool hhvBars(FormulaRuntime& runtime, Args args, Value& out) {
  return extremeBars(runtime, args, out, [](float v, float best) { return v >= best; });
}

bool llvBars(FormulaRuntime& runtime, Args args, Value& out) {
  return extremeBars(runtime, args, out, [](float v, float best) { return v <= best; });
}

// Non-zero bars in the window; INVALID counts as non-zero. 0 before the window is full.
bool count(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto period = PerBarCount::of(args[1]);
  if (!period) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) {
    const int n = period->at(i);
    if (n <= 0 || static_cast<std::int64_t>(i) < n - 1) {
      r.data[i] = 0;
      continue;
    }
    int c = 0;
    for (std::uint32_t k = windowStart(i, n); k <= i; ++k) c += x.data[k] != 0;
    r.data[i] = toFloat(c);
  }
  out = Value::series(r);
  return true;
}

// 1 where no bar of the window is 0 (INVALID counts as non-zero); 0 for the first N bars;
// 1 everywhere for N <= 0.
bool every(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto period = PerBarCount::of(args[1]);
  if (!period) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) {
    const int n = period->at(i);
    if (n <= 0) {
      r.data[i] = 1;
      continue;
    }
    if (static_cast<std::int64_t>(i) < n) {
      r.data[i] = 0;
      continue;
    }
    bool all = true;
    for (std::uint32_t k = windowStart(i, n); k <= i && all; ++k) all = x.data[k] != 0;
    r.data[i] = all ? 1.0f : 0.0f;
  }
  out = Value::series(r);
  return true;
}

// Sum of the valid values of the window; N = 0 is the running total (held in float), a
// negative N gives 0 on every valid bar. A scalar SUM is x·N, the sum of N equal bars
// (N <= 0 leaves x as it is).
bool sum(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    const auto x = numberOf(args[0]);
    const auto n = countOf(args[1]);
    if (!x || !n) return false;
    out = *n <= 0 ? args[0] : Value::real(*x * *n);
    return true;
  }
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (args[1].isSeries()) {
    // A period read at each bar: o = 0 gives 0, beyond the shorter series INVALID.
    const Series periods = args[1].asSeries();
    for (std::uint32_t i = 0; i < x.length; ++i) {
      if (i >= periods.length) {
        r.data[i] = INVALID;
        continue;
      }
      const int o = truncated(periods.data[i]);
      if (static_cast<std::int64_t>(i) < o || x.data[i] == INVALID) {
        r.data[i] = INVALID;
        continue;
      }
      double s = 0;
      for (std::int64_t k = static_cast<std::int64_t>(i) - o + 1; k <= static_cast<std::int64_t>(i); ++k)
        if (x.data[k] != INVALID) s += x.data[k];
      r.data[i] = toFloat(s);
    }
    out = Value::series(r);
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  if (*n == 0) {
    float total = 0;
    for (std::uint32_t i = 0; i < x.length; ++i) {
      if (x.data[i] == INVALID) {
        r.data[i] = INVALID;
        continue;
      }
      total += x.data[i];
      r.data[i] = total;
    }
  } else if (*n < 0) {
    for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = x.data[i] == INVALID ? INVALID : 0.0f;
  } else {
    for (std::uint32_t i = 0; i < x.length; ++i) {
      if (static_cast<std::int64_t>(i) < *n || x.data[i] == INVALID) {
        r.data[i] = INVALID;
        continue;
      }
      double s = 0;
      for (std::uint32_t k = windowStart(i, *n); k <= i; ++k)
        if (x.data[k] != INVALID) s += x.data[k];
      r.data[i] = toFloat(s);
    }
  }
  out = Value::series(r);
  return true;
}

// Sums X backwards from each bar, the bar itself included, toward bar 0 (in float) and
// gives 1 where the sum reaches A, INVALID where the data run out first. Bar 0 is always
// INVALID.
bool sumBars(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto a = numberOf(args[1]);
  if (!a) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  r.data[0] = INVALID;
  for (std::uint32_t i = 1; i < x.length; ++i) {
    float s = 0;
    bool reached = false;
    for (std::uint32_t k = i + 1; k-- > 0 && !reached;) {
      s += x.data[k];
      reached = s >= *a;
    }
    r.data[i] = reached ? 1.0f : INVALID;
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
