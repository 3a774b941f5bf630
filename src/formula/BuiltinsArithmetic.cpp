// Element-wise arithmetic: ABS, the arc functions, MIN, MAX, REVERSE, BARSCOUNT and RGB.
#include <cmath>
#include <cstdlib>

#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

// The absolute value of a scalar, an integer staying an integer.
bool absoluteScalar(const Value& x, Value& out) {
  if (x.type() == ValueType::Integer) {
    const std::int32_t v = x.asInteger();
    out = v == INT32_MIN ? Value::real(2147483648.0) : Value::integer(std::abs(v));
    return true;
  }
  const auto v = numberOf(x);
  if (!v) return false;
  out = Value::real(std::fabs(*v));
  return true;
}

// An arc function: element-wise with INVALID kept; a scalar keeps its type, an integer
// taking the truncated result.
template <class F>
bool arc(FormulaRuntime& runtime, Args args, Value& out, F f) {
  if (!args[0].isSeries()) {
    const auto v = numberOf(args[0]);
    if (!v) return false;
    const double result = f(*v);
    if (args[0].type() == ValueType::Integer) {
      if (!std::isfinite(result)) return false;
      out = Value::integer(static_cast<std::int32_t>(std::trunc(result)));
    } else {
      out = Value::real(result);
    }
    return true;
  }
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i)
    r.data[i] = x.data[i] == INVALID ? INVALID : toFloat(f(static_cast<double>(x.data[i])));
  out = Value::series(r);
  return true;
}

// MIN and MAX: INVALID where a series operand is INVALID; two scalars give a real.
template <class Pick>
bool pick(FormulaRuntime& runtime, Args args, Value& out, Pick choose) {
  const Value& a = args[0];
  const Value& b = args[1];
  if (!a.isSeries() && !b.isSeries()) {
    const auto x = numberOf(a), y = numberOf(b);
    if (!x || !y) return false;
    out = Value::real(choose(*x, *y));
    return true;
  }
  const Value& seriesSide = a.isSeries() ? a : b;
  const Series s = seriesSide.asSeries();
  const Series r = newSeries(runtime, s.length);
  if (a.isSeries() && b.isSeries()) {
    const Series y = b.asSeries();
    for (std::uint32_t i = 0; i < s.length; ++i) {
      const float p = s.data[i], q = i < y.length ? y.data[i] : INVALID;
      r.data[i] = p == INVALID || q == INVALID ? INVALID : toFloat(choose(p, q));
    }
  } else {
    const auto c = numberOf(a.isSeries() ? b : a);
    if (!c) return false;
    for (std::uint32_t i = 0; i < s.length; ++i)
      r.data[i] = s.data[i] == INVALID ? INVALID : toFloat(choose(static_cast<double>(s.data[i]), *c));
  }
  out = Value::series(r);
  return true;
}

}  // namespace

bool abs(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) return absoluteScalar(args[0], out);
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = x.data[i] == INVALID ? INVALID : std::fabs(x.data[i]);
  out = Value::series(r);
  return true;
}

bool acos(FormulaRuntime& runtime, Args args, Value& out) {
  return arc(runtime, args, out, [](double v) { return std::acos(v); });
}

bool asin(FormulaRuntime& runtime, Args args, Value& out) {
  return arc(runtime, args, out, [](double v) { return std::asin(v); });
}

bool atan(FormulaRuntime& runtime, Args args, Value& out) {
  return arc(runtime, args, out, [](double v) { return std::atan(v); });
}

bool min(FormulaRuntime& runtime, Args args, Value& out) {
  return pick(runtime, args, out, [](double x, double y) { return x < y ? x : y; });
}

bool max(FormulaRuntime& runtime, Args args, Value& out) {
  return pick(runtime, args, out, [](double x, double y) { return x > y ? x : y; });
}

// -X on every bar: an INVALID bar becomes +1000000.
bool reverse(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) {
    auto negated = varNeg(args[0]);
    if (!negated) return false;
    out = *negated;
    return true;
  }
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = -x.data[i];
  out = Value::series(r);
  return true;
}

// The bar index; a scalar gives its absolute value.
bool barsCount(FormulaRuntime& runtime, Args args, Value& out) {
  if (!args[0].isSeries()) return absoluteScalar(args[0], out);
  const Series x = args[0].asSeries();
  const Series r = newSeries(runtime, x.length);
  for (std::uint32_t i = 0; i < x.length; ++i) r.data[i] = toFloat(i);
  out = Value::series(r);
  return true;
}

// R + 256·G + 65536·B, each part truncated and reduced to its low byte.
bool rgb(FormulaRuntime&, Args args, Value& out) {
  std::int32_t colour = 0;
  for (int k = 0; k < 3; ++k) {
    const auto part = countOf(args[static_cast<std::size_t>(k)]);
    if (!part) return false;
    colour |= (static_cast<std::int32_t>(static_cast<std::uint32_t>(*part) & 0xFF)) << (8 * k);
  }
  out = Value::integer(colour);
  return true;
}

}  // namespace ostrel::builtin
