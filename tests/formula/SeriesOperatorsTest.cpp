/*
 * Checks applySeriesOperator against a double-precision reference for every HostOperator and each
 * operand form: series with series, series with scalar, and scalar with series. The inputs are all
 * pairs from a list of awkward floats, including INVALID, NaN, signed zeros, infinities, a
 * subnormal, and values not exact in float. Results are compared as raw bits after the reference
 * is rounded to float, so signed zeros and rounding must match exactly. Only a NaN result is
 * allowed to differ in its bits.
 */
#include "formula/SeriesOperators.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

// The operators' rule bar by bar, in double and rounded to float, as the fast loops must
// reproduce it bit for bit.
double reference(HostOperator op, double x, double y, bool scalarLeft) {
  // An INVALID operand makes every result INVALID except Equal with a scalar on the left. Divide
  // also gives INVALID for a zero divisor, so 1/0 and 1/-0 yield INVALID rather than an infinity.
  const double I = INVALID;
  const bool bad = x == I || y == I;
  switch (op) {
    case HostOperator::Add: return bad ? I : x + y;
    case HostOperator::Subtract: return bad ? I : x - y;
    case HostOperator::Multiply: return bad ? I : x * y;
    case HostOperator::Divide: return bad || y == 0 ? I : x / y;
    // Equal alone depends on the operand form. With a scalar on the left, an INVALID operand gives
    // 0 instead of INVALID; for example, scalar INVALID == series INVALID gives 0.
    case HostOperator::Equal: return scalarLeft ? (!bad && x == y) : bad ? I : x == y;
    case HostOperator::NotEqual: return bad ? I : x != y;
    case HostOperator::Less: return bad ? I : x < y;
    case HostOperator::LessOrEqual: return bad ? I : x <= y;
    case HostOperator::Greater: return bad ? I : x > y;
    case HostOperator::GreaterOrEqual: return bad ? I : x >= y;
    case HostOperator::And: return bad ? I : x != 0 && y != 0;
    case HostOperator::Or: return bad ? I : x != 0 || y != 0;
    // Xor here yields 1 only when both operands are zero, and the fast loops must give the same.
    case HostOperator::Xor: return bad ? I : x == 0 && y == 0;
  }
  // Not reached for the listed operators; it gives any other enumerator a defined result.
  return 0;
}

TEST(SeriesOperatorsTest, EveryFormOfOperandGivesTheSameBitsAsTheRule) {
  const float odd[] = {INVALID, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, INFINITY, -INFINITY, 1e-40f,
                       3e38f, -7.25f, 0.1f, 1.0f, 3.0f, 16777217.0f, -1e6f + 0.0625f};
  // Every pair of odd values, in runs long enough for the chunked loops and their tails.
  std::vector<float> left, right;
  for (int round = 0; round < 3; ++round)
    for (float x : odd)
      for (float y : odd) {
        left.push_back(x);
        right.push_back(y);
      }
  // 14 values paired with 14 values, over three rounds, gives n = 588.
  const std::uint32_t n = static_cast<std::uint32_t>(left.size());
  // 1e39 is beyond float range and 16777217 is not exact in float. They show whether the scalar
  // enters the arithmetic at double precision, as the reference takes it.
  const double scalars[] = {2, 100, 0.1, -0.0, 1e39, INVALID, 16777217.0};
  const HostOperator ops[] = {HostOperator::Add, HostOperator::Subtract, HostOperator::Multiply,
                              HostOperator::Divide, HostOperator::Equal, HostOperator::NotEqual,
                              HostOperator::Less, HostOperator::LessOrEqual, HostOperator::Greater,
                              HostOperator::GreaterOrEqual, HostOperator::And, HostOperator::Or,
                              HostOperator::Xor};
  std::vector<float> out(n);
  auto check = [&](HostOperator op, const SeriesOperand& a, const SeriesOperand& b, const char* form) {
    applySeriesOperator(op, a, b, Series{out.data(), n});
    for (std::uint32_t i = 0; i < n; ++i) {
      // A scalar operand is read at full double precision, while series elements widen from float.
      const double x = a.isSeries ? a.data[i] : a.scalar, y = b.isSeries ? b.data[i] : b.scalar;
      const float want = static_cast<float>(reference(op, x, y, !a.isSeries));
      // Of two NaN operands either may come out; a NaN is all that is asked then.
      if (std::isnan(want) && std::isnan(out[i])) continue;
      // Comparing bits tells 0.0 from -0.0, so -0.0 + -0.0 must stay negative and 0.1 must round
      // exactly as the reference does.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(want))
          << form << " op " << static_cast<int>(op) << " x " << x << " y " << y;
    }
  };
  const SeriesOperand a{left.data(), n, 0, true}, b{right.data(), n, 0, true};
  for (HostOperator op : ops) {
    check(op, a, b, "series, series");
    for (double s : scalars) {
      check(op, a, SeriesOperand{nullptr, 0, s, false}, "series, scalar");
      check(op, SeriesOperand{nullptr, 0, s, false}, b, "scalar, series");
    }
  }
}

}  // namespace
}  // namespace ostrel
