// Default formulas against their textbook definitions, computed here in plain double
// loops over bars that look like a traded stock's, with a finance record for CAPITAL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "formula/FormulaEngine.h"
#include "formula/FormulaSetSource.h"
#include "market/FinanceRecord.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr double kSharesPerLot = 100;
constexpr double kSharesPerFinanceUnit = 10000;  // finance records count shares in 10 000s
constexpr float kCirculating = 30000;            // 300 million shares

// 400 daily bars of a stock around 10 yuan: a rise, a fall and a recovery with daily noise,
// prices in fen, a turnover of 1 % to 4 % of the circulating shares a day.
std::vector<KBar> tradedBars() {
  std::uint32_t seed = 20100331;
  auto uniform = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 100000) / 100000.0;
  };
  auto fen = [](double p) { return static_cast<float>(std::round(p * 100) / 100); };
  const double circulatingLots = kCirculating * kSharesPerFinanceUnit / kSharesPerLot;
  std::vector<KBar> bars;
  double close = 10;
  for (int i = 0; i < 400; ++i) {
    const double drift = i < 150 ? 0.004 : i < 250 ? -0.005 : 0.002;
    const double open = close * (1 + (uniform() - 0.5) * 0.01);
    close = open * (1 + drift + (uniform() - 0.5) * 0.04);
    const double high = std::max(open, close) * (1 + uniform() * 0.015);
    const double low = std::min(open, close) * (1 - uniform() * 0.015);
    const auto volume = static_cast<float>(std::round(circulatingLots * (0.01 + 0.03 * uniform())));
    bars.push_back(KBar{1262304000 + i * 86400, fen(open), fen(high), fen(low), fen(close), volume,
                        static_cast<float>(volume * kSharesPerLot * close / 1000)});
  }
  return bars;
}

FinanceRecord financeRecord() {
  FinanceRecord record = FinanceRecord::forStock(0x600000, 20100331);
  record.setFloat(FinanceRecord::kCirculatingShares, kCirculating);
  return record;
}

const FormulaDefinition& defaultFormula(std::u16string_view name) {
  static const auto set = loadFormulaSet(OSTREL_SOURCE_DIR "/data/formulas");
  for (const auto& group : set.value().groups)
    for (const auto& definition : group.formulas)
      if (definition.name == name) return definition;
  throw std::runtime_error("no default formula of that name");
}

double parameter(const FormulaDefinition& d, std::u16string_view name) {
  for (const auto& p : d.parameters)
    if (p.name == name) return std::stod(std::string(p.defaultValue.begin(), p.defaultValue.end()));
  return 0;
}

class StandardIndicatorsTest : public ::testing::Test {
 protected:
  StandardIndicatorsTest() {
    data_.bars = &bars_;
    data_.stock = 0x600000;
    const FinanceRecord record = financeRecord();
    data_.circulatingShares = record.floatAt(FinanceRecord::kCirculatingShares);
    data_.financeReportDate = record.reportDate();
  }
  // The drawn lines of a computed definition, by name.
  std::map<std::u16string, std::vector<float>> compute(const FormulaDefinition& definition) {
    EXPECT_TRUE(instance_->bind(definition));
    instance_->setData(data_, 0, static_cast<int>(bars_.size()) - 1);
    EXPECT_TRUE(instance_->compute());
    std::map<std::u16string, std::vector<float>> lines;
    for (const auto& line : instance_->lines()) {
      if (line.hidden || line.values.empty() || !line.values[0].isSeries()) continue;
      const Series s = line.values[0].asSeries();
      lines[line.name].assign(s.data, s.data + s.length);
    }
    return lines;
  }

  std::vector<KBar> bars_ = tradedBars();
  FormulaData data_;
  FormulaEngine engine_;
  std::unique_ptr<FormulaInstance> instance_ = engine_.create(nullptr);
};

TEST_F(StandardIndicatorsTest, EneBandsLieTheirPercentagesAroundTheAverage) {
  const FormulaDefinition& ene = defaultFormula(u"ENE");
  const auto n = static_cast<std::size_t>(parameter(ene, u"N"));
  const double m1 = parameter(ene, u"M1"), m2 = parameter(ene, u"M2");
  auto lines = compute(ene);
  const auto &upper = lines[u"UPPER"], &lower = lines[u"LOWER"], &middle = lines[u"ENE"];
  ASSERT_EQ(upper.size(), bars_.size());
  ASSERT_EQ(lower.size(), bars_.size());
  ASSERT_EQ(middle.size(), bars_.size());
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    if (i + 1 < n) {
      EXPECT_EQ(upper[i], INVALID) << i;
      continue;
    }
    double sum = 0;
    for (std::size_t k = i + 1 - n; k <= i; ++k) sum += bars_[k].close;
    const double ma = sum / static_cast<double>(n);
    EXPECT_NEAR(upper[i], ma * (1 + m1 / 100), ma * 1e-5) << i;
    EXPECT_NEAR(lower[i], ma * (1 - m2 / 100), ma * 1e-5) << i;
    EXPECT_NEAR(middle[i], ma * (1 + (m1 - m2) / 200), ma * 1e-5) << i;
    EXPECT_NEAR((upper[i] - lower[i]) / ma, 0.12, 1e-5) << i << ": the default bands are 12 % apart";
  }
}

// The profit ratio at the close: the share of the chips below it, the chips being the
// shares of the newest bars that add up to the circulating shares, each bar's shares
// spread as a triangle over its range with the peak at the middle.
double standardWinner(const std::vector<KBar>& bars, std::size_t i, double circulatingShares) {
  std::size_t oldest = i;
  for (double shares = bars[i].volume * kSharesPerLot; shares < circulatingShares && oldest > 0;)
    shares += bars[--oldest].volume * kSharesPerLot;
  const double price = bars[i].close;
  double below = 0, total = 0;
  for (std::size_t k = oldest; k <= i; ++k) {
    const double low = bars[k].low, high = bars[k].high, mid = (low + high) / 2;
    if (high <= low) continue;
    const double shares = bars[k].volume * kSharesPerLot;
    double share;  // the triangle's share below the price
    if (price <= low) share = 0;
    else if (price >= high) share = 1;
    else if (price <= mid) share = 2 * (price - low) * (price - low) / ((high - low) * (high - low));
    else share = 1 - 2 * (high - price) * (high - price) / ((high - low) * (high - low));
    below += shares * share;
    total += shares;
  }
  return total > 0 ? below / total : 0;
}

TEST_F(StandardIndicatorsTest, WinnerIsTheShareOfTheCirculatingChipsBelowThePrice) {
  FormulaDefinition d;
  d.id = 1;
  d.text = u"W:WINNER(CLOSE);";
  const std::vector<float> winner = compute(d)[u"W"];
  ASSERT_EQ(winner.size(), bars_.size());
  const double circulatingShares = kCirculating * kSharesPerFinanceUnit;
  double lowest = 1, highest = 0;
  // From the first bar whose window is full on.
  for (std::size_t i = 100; i < bars_.size(); ++i) {
    const double expected = standardWinner(bars_, i, circulatingShares);
    EXPECT_NEAR(winner[i], expected, 0.01) << i;
    lowest = std::min(lowest, expected);
    highest = std::max(highest, expected);
  }
  // The fixture's rise and fall take the ratio near both ends.
  EXPECT_LT(lowest, 0.15);
  EXPECT_GT(highest, 0.85);
}

}  // namespace
}  // namespace ostrel
