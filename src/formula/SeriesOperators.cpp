#include "formula/SeriesOperators.h"

#include <type_traits>

namespace ostrel {
namespace {

constexpr double kInvalid = INVALID;
constexpr float kInvalidFloat = INVALID;

// Bars per chunk of an element-wise loop: a fixed count lets the compiler vectorize the
// chunk without a remainder loop.
constexpr std::uint32_t kChunk = 64;

// ---- The general form: every value widened to double, both operands tested for INVALID.

bool invalid(double x, double y) { return x == kInvalid || y == kInvalid; }

template <class F, class A, class B>
void fillChunk(float* __restrict out, std::uint32_t first, A a, B b, F f) {
  for (std::uint32_t k = 0; k < kChunk; ++k) out[k] = static_cast<float>(f(a(first + k), b(first + k)));
}

template <class F, class A, class B>
void fillWith(Series out, A a, B b, F f) {
  std::uint32_t i = 0;
  for (; out.length - i >= kChunk; i += kChunk) fillChunk(out.data + i, i, a, b, f);
  for (; i < out.length; ++i) out.data[i] = static_cast<float>(f(a(i), b(i)));
}

// The series/scalar combination is chosen once, outside the per-bar loop; a shorter
// series reads as INVALID past its end rather than past its buffer.
template <class F>
void fill(Series out, const SeriesOperand& a, const SeriesOperand& b, F f) {
  auto series = [](const SeriesOperand& o) {
    return [&o](std::uint32_t i) { return i < o.length ? static_cast<double>(o.data[i]) : kInvalid; };
  };
  // A series at least as long as the result needs no test per bar.
  auto whole = [](const SeriesOperand& o) {
    return [data = o.data](std::uint32_t i) { return static_cast<double>(data[i]); };
  };
  auto scalar = [](const SeriesOperand& o) { return [v = o.scalar](std::uint32_t) { return v; }; };
  const bool aWhole = a.isSeries && a.length >= out.length, bWhole = b.isSeries && b.length >= out.length;
  if (aWhole && bWhole) fillWith(out, whole(a), whole(b), f);
  else if (aWhole && !b.isSeries) fillWith(out, whole(a), scalar(b), f);
  else if (bWhole && !a.isSeries) fillWith(out, scalar(a), whole(b), f);
  else if (a.isSeries && b.isSeries) fillWith(out, series(a), series(b), f);
  else if (a.isSeries) fillWith(out, series(a), scalar(b), f);
  else if (b.isSeries) fillWith(out, scalar(a), series(b), f);
  else fillWith(out, scalar(a), scalar(b), f);
}

template <class F>
void fillChecked(Series out, const SeriesOperand& a, const SeriesOperand& b, F f) {
  fill(out, a, b, [&](double x, double y) { return invalid(x, y) ? kInvalid : f(x, y); });
}

void applyInDouble(HostOperator op, const SeriesOperand& a, const SeriesOperand& b, Series out) {
  switch (op) {
    case HostOperator::Add: fillChecked(out, a, b, [](double x, double y) { return x + y; }); break;
    case HostOperator::Subtract: fillChecked(out, a, b, [](double x, double y) { return x - y; }); break;
    case HostOperator::Multiply: fillChecked(out, a, b, [](double x, double y) { return x * y; }); break;
    case HostOperator::Divide:
      fillChecked(out, a, b, [](double x, double y) { return y == 0 ? kInvalid : x / y; });
      break;
    case HostOperator::Equal:
      if (!a.isSeries) {
        // scalar = series: an INVALID bar is simply not equal.
        fill(out, a, b, [](double x, double y) { return !invalid(x, y) && x == y ? 1.0 : 0.0; });
      } else {
        fillChecked(out, a, b, [](double x, double y) { return x == y ? 1.0 : 0.0; });
      }
      break;
    case HostOperator::NotEqual: fillChecked(out, a, b, [](double x, double y) { return x != y ? 1.0 : 0.0; }); break;
    case HostOperator::Less: fillChecked(out, a, b, [](double x, double y) { return x < y ? 1.0 : 0.0; }); break;
    case HostOperator::LessOrEqual: fillChecked(out, a, b, [](double x, double y) { return x <= y ? 1.0 : 0.0; }); break;
    case HostOperator::Greater: fillChecked(out, a, b, [](double x, double y) { return x > y ? 1.0 : 0.0; }); break;
    case HostOperator::GreaterOrEqual:
      fillChecked(out, a, b, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
      break;
    case HostOperator::And:
      fillChecked(out, a, b, [](double x, double y) { return x != 0 && y != 0 ? 1.0 : 0.0; });
      break;
    case HostOperator::Or:
      fillChecked(out, a, b, [](double x, double y) { return x != 0 || y != 0 ? 1.0 : 0.0; });
      break;
    case HostOperator::Xor:
      fillChecked(out, a, b, [](double x, double y) { return x == 0 && y == 0 ? 1.0 : 0.0; });
      break;
  }
}

// ---- The float form, for whole series and scalars that are floats exactly.
//
// A float sum, difference, product or quotient rounds the exact result once; done in
// double and rounded to float it rounds twice, which gives the same float because double
// carries more than twice float's precision. Comparisons of floats are exact either way.
// So with operands that are floats already the loops need no widening, and a valid scalar
// needs no INVALID test: the results are the same bits as the general form's.

// Checked: the bars are tested for INVALID.
template <bool Checked = true>
struct SeriesAt {
  static constexpr bool kMayBeInvalid = Checked;
  const float* data;
  float operator()(std::uint32_t i) const { return data[i]; }
  SeriesAt from(std::uint32_t first) const { return {data + first}; }
};

struct ScalarAt {
  static constexpr bool kMayBeInvalid = false;  // an INVALID scalar takes the general form
  float value;
  float operator()(std::uint32_t) const { return value; }
  ScalarAt from(std::uint32_t) const { return *this; }
};

template <class A, class B, class F>
float checkedElement(float x, float y, F f) {
  // Computed on every bar and then discarded where INVALID, so that the loop has no
  // branch and the compiler may vectorize it.
  const float r = f(x, y);
  const bool bad = (A::kMayBeInvalid && x == kInvalidFloat) | (B::kMayBeInvalid && y == kInvalidFloat);
  return bad ? kInvalidFloat : r;
}

// a and b start at the chunk's first bar, so that the loads are plainly contiguous.
template <class A, class B, class F>
void floatChunk(float* __restrict out, A a, B b, F f) {
  for (std::uint32_t k = 0; k < kChunk; ++k) out[k] = checkedElement<A, B>(a(k), b(k), f);
}

template <class A, class B, class F>
void floatFill(Series out, A a, B b, F f) {
  std::uint32_t i = 0;
  for (; out.length - i >= kChunk; i += kChunk) floatChunk(out.data + i, a.from(i), b.from(i), f);
  for (; i < out.length; ++i) out.data[i] = checkedElement<A, B>(a(i), b(i), f);
}

float flag(bool b) { return b ? 1.0f : 0.0f; }

// Of two NaN operands the processor passes on the one it reads first, and for + and *
// the compiler may read them in either order (a vector loop often does). The left NaN,
// quieted, keeps the result what the scalar loop gives.
float leftNaNFirst(float x, float result) { return x != x ? x + x : result; }

template <class A, class B>
void applyInFloat(HostOperator op, A a, B b, Series out) {
  switch (op) {
    case HostOperator::Add: floatFill(out, a, b, [](float x, float y) { return leftNaNFirst(x, x + y); }); break;
    case HostOperator::Subtract: floatFill(out, a, b, [](float x, float y) { return x - y; }); break;
    case HostOperator::Multiply: floatFill(out, a, b, [](float x, float y) { return leftNaNFirst(x, x * y); }); break;
    case HostOperator::Divide:
      floatFill(out, a, b, [](float x, float y) {
        const float q = x / y;
        return y == 0 ? kInvalidFloat : q;
      });
      break;
    case HostOperator::Equal:
      if constexpr (std::is_same_v<A, ScalarAt>) {
        // scalar = series: an INVALID bar is simply not equal to the valid scalar.
        floatFill(out, a, SeriesAt<false>{b.data}, [](float x, float y) { return flag(x == y); });
      } else {
        floatFill(out, a, b, [](float x, float y) { return flag(x == y); });
      }
      break;
    case HostOperator::NotEqual: floatFill(out, a, b, [](float x, float y) { return flag(x != y); }); break;
    case HostOperator::Less: floatFill(out, a, b, [](float x, float y) { return flag(x < y); }); break;
    case HostOperator::LessOrEqual: floatFill(out, a, b, [](float x, float y) { return flag(x <= y); }); break;
    case HostOperator::Greater: floatFill(out, a, b, [](float x, float y) { return flag(x > y); }); break;
    case HostOperator::GreaterOrEqual: floatFill(out, a, b, [](float x, float y) { return flag(x >= y); }); break;
    case HostOperator::And: floatFill(out, a, b, [](float x, float y) { return flag((x != 0) & (y != 0)); }); break;
    case HostOperator::Or: floatFill(out, a, b, [](float x, float y) { return flag((x != 0) | (y != 0)); }); break;
    case HostOperator::Xor: floatFill(out, a, b, [](float x, float y) { return flag((x == 0) & (y == 0)); }); break;
  }
}

// A scalar that the float form can take: a float exactly, and not INVALID.
bool exactFloat(double v) { return static_cast<double>(static_cast<float>(v)) == v && v != kInvalid; }

}  // namespace

std::optional<SeriesOperand> SeriesOperand::of(const Value& v) {
  SeriesOperand o;
  if (v.isSeries()) {
    o.data = v.asSeries().data;
    o.length = v.asSeries().length;
    o.isSeries = true;
    return o;
  }
  if (v.type() == ValueType::Integer) {
    o.scalar = v.asInteger();
    return o;
  }
  auto real = changeType(v, ValueType::Real);
  if (!real) return std::nullopt;
  o.scalar = real->asReal();
  return o;
}

void applySeriesOperator(HostOperator op, const SeriesOperand& a, const SeriesOperand& b, Series out) {
  const bool aWhole = a.isSeries && a.length >= out.length, bWhole = b.isSeries && b.length >= out.length;
  const auto f = [](double v) { return static_cast<float>(v); };
  if (aWhole && bWhole) return applyInFloat(op, SeriesAt<>{a.data}, SeriesAt<>{b.data}, out);
  if (aWhole && !b.isSeries && exactFloat(b.scalar)) return applyInFloat(op, SeriesAt<>{a.data}, ScalarAt{f(b.scalar)}, out);
  if (bWhole && !a.isSeries && exactFloat(a.scalar)) return applyInFloat(op, ScalarAt{f(a.scalar)}, SeriesAt<>{b.data}, out);
  applyInDouble(op, a, b, out);
}

}  // namespace ostrel
