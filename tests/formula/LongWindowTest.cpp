// Window functions over more bars than one processing tile, with gaps, against plain
// per-bar loops of the same rules: every bar must match to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"

namespace ostrel {
namespace {

// With 700 bars, HHV(C,300) has 400 bars where its window is completely filled.
constexpr std::size_t kBars = 700;

// A wavy close with INVALID and zero bars sprinkled in, so that windows straddle gaps.
std::vector<float> closes() {
  std::vector<float> c(kBars);
  for (std::size_t i = 0; i < kBars; ++i) {
    // A sine plus a small i % 11 ramp keeps neighbouring closes distinct. Bars 7, 60, 113 and so
    // on become INVALID, and bars 40, 137, 234 and so on become zero.
    c[i] = 10.0f + static_cast<float>(std::sin(static_cast<double>(i) * 0.37)) * 3.0f + static_cast<float>(i % 11) * 0.013f;
    if (i % 53 == 7) c[i] = INVALID;
    if (i % 97 == 40) c[i] = 0;
  }
  return c;
}

float referenceMean(const std::vector<float>& x, std::size_t i, int n) {
  // Fewer than n bars gives INVALID, so with n = 20 the first value is at bar 19. INVALID bars add
  // nothing to the sum but still count in the divisor n.
  if (n <= 0 || i + 1 < static_cast<std::size_t>(n)) return INVALID;
  float s = 0;
  for (std::size_t k = i + 1 - n; k <= i; ++k)
    if (x[k] != INVALID) s += x[k];
  // The sum is accumulated in float and only the final division is done in double.
  return static_cast<float>(static_cast<double>(s) / n);
}

float referenceDeviation(const std::vector<float>& x, std::size_t i, int n) {
  const float mean = referenceMean(x, i, n);
  // Every bar in the window enters the squared sum, including INVALID ones, and the result divides
  // by n - 1.
  if (mean == 0 || mean == INVALID || x[i] == INVALID) return INVALID;
  float s = 0;
  for (std::size_t k = i + 1 - n; k <= i; ++k) {
    const double d = static_cast<double>(x[k]) - mean;
    // Each square is computed in double, but the running sum is rounded to float at every step.
    s = static_cast<float>(s + d * d);
  }
  return static_cast<float>(std::sqrt(static_cast<double>(s) / (n - 1)));
}

float referenceExtreme(const std::vector<float>& x, std::size_t i, int n, bool highest) {
  float m = x[i];
  // While fewer than n bars exist, the window starts at bar 0, so values appear from the first
  // bar. When n <= 1, only bar i is used. For example, n = 9 and i = 3 scans bars 0 to 2 against
  // x[3].
  const std::size_t from = n <= 1 ? i : (i + 1 < static_cast<std::size_t>(n) ? 0 : i + 1 - n);
  for (std::size_t k = from; k < i; ++k)
    if ((highest ? m < x[k] : m > x[k]) && x[k] != INVALID) m = x[k];
  return m;
}

TEST(LongWindowTest, WindowFunctionsMatchPerBarLoopsAcrossTiles) {
  const std::vector<float> c = closes();
  std::vector<KBar> bars(kBars);
  for (std::size_t i = 0; i < kBars; ++i)
    bars[i] = KBar{1262275200 + static_cast<std::int32_t>(i) * 86400, c[i], c[i], c[i], c[i], 1, 1};
  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  FormulaDefinition d;
  d.id = 1;
  // Eight named lines come out in statement order. MA(C,1), STD(C,3) and LLV(C,2) test the
  // smallest windows.
  d.text = u"A:MA(C,20);B:STD(C,20);D:MA(C,1);E:STD(C,3);F:HHV(C,9);G:LLV(C,9);H:HHV(C,300);K:LLV(C,2);";
  ASSERT_TRUE(instance->bind(d));
  FormulaData data;
  data.bars = &bars;
  instance->setData(data, 0, static_cast<int>(kBars) - 1);
  ASSERT_TRUE(instance->compute());

  struct Expected {
    const char* what;
    std::function<float(std::size_t)> at;
  };
  const Expected expected[] = {
      {"MA(C,20)", [&](std::size_t i) { return referenceMean(c, i, 20); }},
      {"STD(C,20)", [&](std::size_t i) { return referenceDeviation(c, i, 20); }},
      {"MA(C,1)", [&](std::size_t i) { return referenceMean(c, i, 1); }},
      {"STD(C,3)", [&](std::size_t i) { return referenceDeviation(c, i, 3); }},
      {"HHV(C,9)", [&](std::size_t i) { return referenceExtreme(c, i, 9, true); }},
      {"LLV(C,9)", [&](std::size_t i) { return referenceExtreme(c, i, 9, false); }},
      {"HHV(C,300)", [&](std::size_t i) { return referenceExtreme(c, i, 300, true); }},
      {"LLV(C,2)", [&](std::size_t i) { return referenceExtreme(c, i, 2, false); }},
  };
  const auto& lines = instance->lines();
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t l = 0; l < lines.size(); ++l) {
    ASSERT_FALSE(lines[l].values.empty()) << expected[l].what;
    // The first value of each line must be a series covering all 700 bars.
    const Series s = lines[l].values[0].asSeries();
    ASSERT_EQ(s.length, kBars) << expected[l].what;
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < kBars; ++i)
      if (s.data[i] != expected[l].at(i) && ++mismatches <= 3)
        ADD_FAILURE() << expected[l].what << " at bar " << i << ": " << s.data[i] << " != " << expected[l].at(i);
    EXPECT_EQ(mismatches, 0u) << expected[l].what;
  }
}

}  // namespace
}  // namespace ostrel
