// SMA and EMA divide through a reciprocal where that cannot change the float result; these
// cases hold them to the plain rule bit for bit, above all where the quotient lies on or
// next to a rounding midpoint.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"

namespace ostrel {
namespace {

// The time of the index-th five-minute bar as the market has them: 48 a day, closing at
// 09:35 to 11:30 and 13:05 to 15:00 Beijing time, Monday to Friday from 6 January 2020.
// Tens of thousands of bars span a few years, well inside the 32-bit bar time.
std::int32_t fiveMinuteBarTime(std::size_t index) {
  constexpr std::int64_t kFirstMonday = 1578240000;  // 2020-01-06 00:00 +08:00
  constexpr std::size_t kBarsPerDay = 48, kBarsPerSession = 24;
  const std::size_t day = index / kBarsPerDay, slot = index % kBarsPerDay;
  const std::int64_t date = kFirstMonday + static_cast<std::int64_t>(day / 5 * 7 + day % 5) * 86400;
  const std::int64_t minute = slot < kBarsPerSession ? 9 * 60 + 35 + static_cast<std::int64_t>(slot) * 5
                                                     : 13 * 60 + 5 + static_cast<std::int64_t>(slot - kBarsPerSession) * 5;
  return static_cast<std::int32_t>(date + minute * 60);
}

// The first series collected by "R:<expression>;" over five-minute bars whose prices are
// the closes.
std::vector<float> evaluate(const std::vector<float>& closes, const std::u16string& expression) {
  std::vector<KBar> bars(closes.size());
  for (std::size_t i = 0; i < closes.size(); ++i)
    bars[i] = KBar{fiveMinuteBarTime(i), closes[i], closes[i], closes[i], closes[i], 1, 1};
  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  FormulaDefinition d;
  d.id = 1;
  d.text = u"R:" + expression + u";";
  EXPECT_TRUE(instance->bind(d));
  FormulaData data;
  data.bars = &bars;
  data.period = static_cast<int>(KPeriod::Min5);
  instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
  EXPECT_TRUE(instance->compute());
  const auto& values = instance->lines().front().values;
  if (values.empty() || !values[0].isSeries()) return {};
  const Series s = values[0].asSeries();
  return std::vector<float>(s.data, s.data + s.length);
}

// SMA's rule: bar 0 as it is, the first valid value from bar 1 on starts over, then
// ((N-M)·previous + M·X) / N rounded to float.
std::vector<float> smaRule(const std::vector<float>& x, int n, int m) {
  std::vector<float> r(x.size());
  r[0] = x[0];
  bool started = false;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] == INVALID) r[i] = INVALID;
    else if (!started) r[i] = x[i], started = true;
    else r[i] = static_cast<float>((static_cast<double>(n - m) * r[i - 1] + static_cast<double>(m) * x[i]) / n);
  }
  return r;
}

// EMA's rule: starts at the first valid value, then ((N-1)·previous + 2·X) / (N+1).
std::vector<float> emaRule(const std::vector<float>& x, double n) {
  std::vector<float> r(x.size());
  bool started = false;
  float previous = INVALID;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] == INVALID) previous = INVALID;
    else if (!started) previous = x[i], started = true;
    else previous = static_cast<float>(((n - 1) * previous + 2.0 * x[i]) / (n + 1));
    r[i] = previous;
  }
  return r;
}

void expectSameBits(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  int reported = 0;
  for (std::size_t i = 0; i < expected.size() && reported < 5; ++i) {
    // Which of two NaN operands comes out is the compiler's choice in the rule above.
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    if (std::bit_cast<std::uint32_t>(actual[i]) != std::bit_cast<std::uint32_t>(expected[i])) {
      ADD_FAILURE() << what << " at bar " << i << ": " << actual[i] << " instead of " << expected[i];
      ++reported;
    }
  }
}

TEST(AverageRecurrenceTest, QuotientsOnARoundingMidpointRoundToEven) {
  // 2·(1 + 3·2^-23) + (1 - 3·2^-24) = 3·(1 + 3·2^-24): the quotient by 3 is the midpoint
  // between 1 + 2^-23 and 1 + 2^-22 and rounds to the even 1 + 2^-22, while the product
  // with the rounded reciprocal 1/3 lies just below the midpoint.
  const std::vector<float> tie = {0.0f, 1.0f + 3 * 0x1p-23f, 1.0f - 3 * 0x1p-24f};
  const auto sma = evaluate(tie, u"SMA(C,3,1)");
  ASSERT_EQ(sma.size(), 3u);
  EXPECT_EQ(sma[2], 1.0f + 0x1p-22f);
  // (1 + 2^-23) + (1 + 2·2^-23) = 2·(1 + 3·2^-24) over 2, the same midpoint.
  const auto half = evaluate({0.0f, 1.0f + 0x1p-23f, 1.0f + 2 * 0x1p-23f}, u"SMA(C,2,1)");
  ASSERT_EQ(half.size(), 3u);
  EXPECT_EQ(half[2], 1.0f + 0x1p-22f);
}

TEST(AverageRecurrenceTest, SmaAndEmaGiveTheRulesBitsOverOrdinaryAndOddValues) {
  // Values of every magnitude with few significant bits (quotients that often sit on a
  // midpoint or an exact float), random full-precision ones, and the odd values.
  std::vector<float> x;
  std::uint32_t seed = 3;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 40000; ++i) {
    const int exponent = static_cast<int>(next() >> 27) - 16;
    const float mantissa = (next() >> 8) % 4 == 0 ? static_cast<float>(next() >> 28) : static_cast<float>(next() >> 8);
    x.push_back(std::ldexp(mantissa, exponent - (mantissa > 16 ? 24 : 0)) * ((next() >> 31) ? -1.0f : 1.0f));
  }
  const float odd[] = {INVALID, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, INFINITY, -INFINITY,
                       1e-40f, -1e-45f, 3e38f, -3.4e38f, 1e-38f};
  for (int i = 0; i < 400; ++i) x[(next() >> 8) % x.size()] = odd[(next() >> 8) % std::size(odd)];

  for (const auto& [n, m] : {std::pair{2, 1}, {3, 1}, {6, 1}, {12, 1}, {24, 1}, {5, 2}, {7, 3}, {1, 1}, {3, 3},
                             {-2, 1}, {0, 1}, {4, 0}, {1000003, 7}}) {
    const std::string text = "SMA(C," + std::to_string(n) + "," + std::to_string(m) + ")";
    expectSameBits(evaluate(x, std::u16string(text.begin(), text.end())), smaRule(x, n, m), text);
  }
  for (const char* n : {"12", "26", "9", "1", "0", "-1", "2.5", "0.3", "100000"}) {
    const std::string text = std::string("EMA(C,") + n + ")";
    expectSameBits(evaluate(x, std::u16string(text.begin(), text.end())), emaRule(x, std::stod(n)), text);
  }
}

}  // namespace
}  // namespace ostrel
