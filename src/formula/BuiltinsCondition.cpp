// References, conditions and signals: REF, NOT, IF, IFN, CROSS, UPNDAY, DOWNNDAY, FILTER,
// BARSLAST and BACKSET. True is any non-zero value, INVALID included, unless a function
// tests for INVALID itself.
#include <algorithm>
#include <cmath>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

// The bar i - offset when it lies inside the data.
bool referenced(std::uint32_t i, std::int64_t offset, std::uint32_t length, std::uint32_t& at) {
  const std::int64_t k = static_cast<std::int64_t>(i) - offset;
  if (k < 0 || k >= static_cast<std::int64_t>(length)) return false;
  at = static_cast<std::uint32_t>(k);
  return true;
}

bool conditional(FormulaRuntime& runtime, const Value& condition, const Value& whenTrue, const Value& whenFalse,
                 Value& out) {
  if (!condition.isSeries()) {
    const auto c = numberOf(condition);
    if (!c) return false;
    out = *c != 0 ? whenTrue : whenFalse;
    return true;
  }
  const auto yes = PerBarValue::of(whenTrue), no = PerBarValue::of(whenFalse);
  if (!yes || !no) return false;
  const Series c = condition.asSeries();
  const Series r = newSeries(runtime, c.length);
  for (std::uint32_t i = 0; i < c.length; ++i) {
    const float v = c.data[i];
    r.data[i] = v == INVALID ? INVALID : v != 0 ? yes->at(i) : no->at(i);
  }
  out = Value::series(r);
  return true;
}

}  // namespace

// X N bars back. A negative N looks ahead; bars whose reference lies beyond the data, on
// either side, are INVALID. A series N is read at each bar.
bool ref(FormulaRuntime& runtime, Args args, Value& out) {
  const Value& x = args[0];
  if (args[1].isSeries()) {
    const Series offsets = args[1].asSeries();
    const std::uint32_t length = x.isSeries() ? x.asSeries().length : offsets.length;
    const Series r = newSeries(runtime, length);
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint32_t k = 0;
      const bool inside = i < offsets.length && referenced(i, truncated(offsets.data[i]), length, k);
      if (!inside) r.data[i] = INVALID;
      else if (x.isSeries()) r.data[i] = x.asSeries().data[k];
      else r.data[i] = toFloat(numberOf(x).value_or(INVALID));
    }
    out = Value::series(r);
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  if (!x.isSeries()) {
    out = x;
    return true;
  }
  const Series s = x.asSeries();
  const Series r = newSeries(runtime, s.length);
  for (std::uint32_t i = 0; i < s.length; ++i) {
    std::uint32_t k = 0;
    r.data[i] = referenced(i, *n, s.length, k) ? s.data[k] : INVALID;
  }
  out = Value::series(r);
  return true;
}

// 1 where X is 0, else 0; an INVALID bar gives 0.
bool notFn(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    const auto v = numberOf(args[0]);
    if (!v) return false;
    out = Value::real(*v == 0 ? 1.0 : 0.0);
    return true;
  }
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = x.data[i] == 0 ? 1.0f : 0.0f;
  out = Value::series(r);
  return true;
}

// IF and IFF.
bool ifFn(FormulaRuntime& runtime, Args args, Value& out) { return conditional(runtime, args[0], args[1], args[2], out); }

bool ifn(FormulaRuntime& runtime, Args args, Value& out) { return conditional(runtime, args[0], args[2], args[1], out); }

// 1 where A moves from below B to above it; touching does not cross. The previous bar's
// values are not tested for INVALID.
bool cross(FormulaRuntime& runtime, Args args, Value& out) {
  const Value& a = args[0];
  const Value& b = args[1];
  if (!a.isSeries() && !b.isSeries()) {
    if (!numberOf(a) || !numberOf(b)) return false;
    out = Value::real(0);
    return true;
  }
  const std::uint32_t length = a.isSeries() ? a.asSeries().length : b.asSeries().length;
  const Series r = newSeries(runtime, length);
  if (length > 0) r.data[0] = 0;
  if (a.isSeries() && b.isSeries()) {
    const Series x = a.asSeries(), y = b.asSeries();
    for (std::uint32_t i = 1; i < length; ++i) {
      const float yi = i < y.length ? y.data[i] : INVALID, yp = i - 1 < y.length ? y.data[i - 1] : INVALID;
      if (x.data[i] == INVALID || yi == INVALID) r.data[i] = INVALID;
      else r.data[i] = x.data[i - 1] < yp && x.data[i] > yi ? 1.0f : 0.0f;
    }
  } else if (a.isSeries()) {
    const auto level = numberOf(b);
    if (!level) return false;
    const Series x = a.asSeries();
    for (std::uint32_t i = 1; i < length; ++i) {
      if (x.data[i] == INVALID) r.data[i] = INVALID;
      else r.data[i] = x.data[i - 1] < *level && *level < x.data[i] ? 1.0f : 0.0f;
    }
  } else {
    const auto level = numberOf(a);
    if (!level) return false;
    const Series y = b.asSeries();
    for (std::uint32_t i = 1; i < length; ++i) {
      if (y.data[i] == INVALID) r.data[i] = INVALID;
      else r.data[i] = y.data[i - 1] > *level && *level > y.data[i] ? 1.0f : 0.0f;
    }
  }
  out = Value::series(r);
  return true;
}

// 1 where X did not fall for N steps in a row (at least one step); equal values do not
// fall. 0 where the data run out first.
bool upNDay(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  const int steps = *n < 1 ? 1 : *n;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) {
    float result = 0;
    for (std::int64_t k = 0;; ++k) {
      const std::int64_t now = static_cast<std::int64_t>(i) - k;
      if (now - 1 < 0) break;
      const float current = x.data[now], previous = x.data[now - 1];
      if (current == INVALID || previous == INVALID) {
        result = INVALID;
        break;
      }
      if (current < previous) break;
      if (k + 1 >= steps) {
        result = 1;
        break;
      }
    }
    r.data[i] = result;
  }
  out = Value::series(r);
  return true;
}

// 1 where X is below each of its previous N values. N < 1, or N beyond the data, gives
// INVALID on every bar.
bool downNDay(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) {
    if (*n < 1 || x.length == 1 || static_cast<std::int64_t>(i) < *n || x.data[i] == INVALID) {
      r.data[i] = INVALID;
      continue;
    }
    bool below = true;
    for (std::uint32_t k = 1; k <= static_cast<std::uint32_t>(*n) && below; ++k) below = x.data[i] < x.data[i - k];
    r.data[i] = below ? 1.0f : 0.0f;
  }
  out = Value::series(r);
  return true;
}

// 1 at a signal, then N bars of 0 that are not examined.
bool filter(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length;) {
    const float v = x.data[i];
    if (v == INVALID || v == 0) {
      r.data[i++] = v == INVALID ? INVALID : 0.0f;
      continue;
    }
    r.data[i++] = 1;
    for (int k = 0; k < *n && i < x.length; ++k) r.data[i++] = 0;
  }
  out = Value::series(r);
  return true;
}

// Bars since X was last non-zero: the number of zero bars ending at i.
bool barsLast(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    const auto v = numberOf(args[0]);
    if (!v) return false;
    out = args[0].type() == ValueType::Integer ? Value::integer(args[0].asInteger() < 0 ? -args[0].asInteger()
                                                                                       : args[0].asInteger())
                                               : Value::real(std::fabs(*v));
    return true;
  }
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  std::uint32_t zeros = 0;
  for (std::uint32_t i = 0; i < x.length; ++i) {
    zeros = x.data[i] != 0 ? 0 : zeros + 1;
    r.data[i] = toFloat(zeros);
  }
  out = Value::series(r);
  return true;
}

// Marks the N+1 bars ending at each signal with 1; a signal also clears the N bars before
// that span, so a later signal overwrites what an earlier one set. N <= 0 gives INVALID.
bool backSet(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    out = args[0];
    return true;
  }
  const auto n = countOf(args[1]);
  if (!n) return false;
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  if (*n <= 0) {
    fillSeries(r, INVALID);
    out = Value::series(r);
    return true;
  }
  const std::int64_t span = *n;
  for (std::uint32_t i = 0; i < x.length; ++i) {
    const float v = x.data[i];
    if (v == 0 || v == INVALID || static_cast<std::int64_t>(i) < span) {
      r.data[i] = 0;
      continue;
    }
    for (std::int64_t j = std::max<std::int64_t>(0, i - 2 * span); j <= i; ++j)
      r.data[j] = j >= i - span ? 1.0f : 0.0f;
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
