// ZIG(K, N): the zig-zag line through the turning points of a price series, a turn being
// a move of at least N percent against the current direction.
#include <vector>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

// K = 0, 1, 2, 3 select OPEN, HIGH, LOW, CLOSE.
const std::vector<float>* priceSeries(DataContext& data, int k) {
  // Only K from 0 to 3 names a series; any other K gives nullptr, and zig then returns the scalar
  // argument unchanged.
  switch (k) {
    case 0: return &data.open();
    case 1: return &data.high();
    case 2: return &data.low();
    case 3: return &data.close();
    default: return nullptr;
  }
}

// The turning points of x, in bar order (a point may repeat).
std::vector<std::uint32_t> pivotsOf(const float* x, std::uint32_t n, std::uint32_t start, double threshold) {
  std::vector<std::uint32_t> pivots{start};
  double ref = x[start];
  double thr = threshold, lastSize = threshold, lastBase = 0;
  bool lastUp = false, moving = false, up = false;
  // The bar before j is the turning-point candidate: a turn is confirmed one bar late and recorded
  // at p, not at j.
  for (std::uint32_t j = start + 1; j < n; ++j) {
    const std::uint32_t p = j - 1;
    const double v = x[j];
    const double rise = (v - ref) / ref, fall = (ref - v) / ref;
    if (rise >= thr) {
      if (up || !moving) {
        // While the line keeps moving the same way, the threshold rises to the largest move from
        // ref so far, so only a further new extreme passes it again.
        thr = rise;
        moving = true;
      } else {
        pivots.push_back(p);
        ref = x[p];
        thr = threshold;
      }
      up = true;
    } else if (fall >= thr) {
      if (!up || !moving) {
        thr = fall;
        moving = true;
      } else {
        pivots.push_back(p);
        ref = x[p];
        thr = threshold;
      }
      up = false;
    } else {
      // A move beyond the last confirmed swing extends that swing to this bar.
      const double extension = lastUp ? (v - lastBase) / lastBase : (lastBase - v) / lastBase;
      if (lastSize < extension) {
        pivots.back() = j;
        lastSize = thr = extension;
        ref = v;
      } else if (moving) {
        // A bar that neither passes thr nor extends the last swing ends the current move: p
        // becomes a point, and the move's direction and base are kept for later extensions.
        pivots.push_back(p);
        thr = threshold;
        lastUp = up;
        lastSize = threshold;
        lastBase = ref;
        ref = x[p];
        moving = false;
      } else {
        thr = threshold;
      }
    }
  }
  return pivots;
}

// Fills only the bars strictly between from and to; the caller writes both ends. For example, from
// 2 (10) to 5 (16) gives step 2 and writes 12 at bar 3 and 14 at bar 4.
void straightLine(float* r, std::uint32_t from, float fromValue, std::uint32_t to, float toValue) {
  const double step = (static_cast<double>(toValue) - fromValue) / (to - from);
  for (std::uint32_t l = 1; l < to - from; ++l) r[from + l] = toFloat(fromValue + l * step);
}

}  // namespace

bool zig(FormulaRuntime& runtime, Args args, Value& out) {
  Series x;
  if (args[0].isSeries()) {
    x = args[0].asSeries();
  } else {
    const auto k = countOf(args[0]);
    const std::vector<float>* prices = k ? priceSeries(runtime.data(), *k) : nullptr;
    if (!prices) {
      out = args[0];
      return true;
    }
    x = Series{const_cast<float*>(prices->data()), static_cast<std::uint32_t>(prices->size())};
  }
  const auto percent = numberOf(args[1]);
  if (!percent) return false;
  const std::uint32_t n = x.length;
  const Series r = newSeries(runtime, n);
  out = Value::series(r);
  if (n <= 2) {
    fillSeries(r, INVALID);
    return true;
  }
  std::uint32_t start = 0;
  while (start < n && x.data[start] == INVALID) ++start;
  if (start == n) start = 0;
  for (std::uint32_t i = 0; i < start; ++i) r.data[i] = INVALID;

  const auto pivots = pivotsOf(x.data, n, start, *percent / 100.0);
  r.data[pivots.front()] = x.data[pivots.front()];
  for (std::size_t k = 1; k < pivots.size(); ++k) {
    const std::uint32_t b = pivots[k - 1], c = pivots[k];
    r.data[c] = x.data[c];
    // Repeated points (c == b) draw no line, which also keeps the division in straightLine away
    // from zero.
    if (c > b) straightLine(r.data, b, r.data[b], c, x.data[c]);
  }
  const std::uint32_t last = pivots.back();
  // The last bar always takes its own value, joined to the last turning point by a straight line.
  r.data[n - 1] = x.data[n - 1];
  if (last < n - 1) straightLine(r.data, last, x.data[last], n - 1, x.data[n - 1]);
  return true;
}

}  // namespace ostrel::builtin
