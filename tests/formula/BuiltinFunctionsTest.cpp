// The built-in functions through the whole engine: each case is a formula line over a few
// closing prices and the series (or scalar) it must give.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"
#include "formula/FormulaSetSource.h"

namespace ostrel {
namespace {

constexpr float I = INVALID;
constexpr std::int32_t kFirstBarTime = 1262275200;  // 2010-01-01 00:00 market time

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class Evaluation {
 public:
  explicit Evaluation(std::vector<KBar> bars, FormulaData data = {}) : bars_(std::move(bars)), data_(data) {
    data_.bars = &bars_;
  }
  // Binds "R:<expression>;" and computes it over all bars.
  const FormulaLine& run(const std::u16string& expression) {
    FormulaDefinition d;
    d.id = ++id_;
    d.text = u"R:" + expression + u";";
    EXPECT_TRUE(instance_->bind(d));
    instance_->setData(data_, 0, static_cast<int>(bars_.size()) - 1);
    EXPECT_TRUE(instance_->compute());
    return instance_->lines().front();
  }
  std::vector<float> series(const std::u16string& expression) {
    const FormulaLine& line = run(expression);
    if (line.values.empty() || !line.values[0].isSeries()) {
      ADD_FAILURE() << narrow(expression) << " gave no series";
      return {};
    }
    const Series s = line.values[0].asSeries();
    return std::vector<float>(s.data, s.data + s.length);
  }
  const FormulaRuntime& runtime() const { return instance_->runtime(); }

 private:
  std::vector<KBar> bars_;
  FormulaData data_;
  FormulaEngine engine_;
  std::unique_ptr<FormulaInstance> instance_ = engine_.create(nullptr);
  int id_ = 0;
};

// Bars whose open, high, low and close are all the given price (opens may differ).
std::vector<KBar> barsOf(const std::vector<float>& closes, const std::vector<float>& opens = {}) {
  std::vector<KBar> bars(closes.size());
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const float open = i < opens.size() ? opens[i] : closes[i];
    bars[i] = KBar{kFirstBarTime + static_cast<std::int32_t>(i) * 86400, open, closes[i], closes[i], closes[i], 1, 1};
  }
  return bars;
}

void expectSeries(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == I || actual[i] == I) {
      EXPECT_EQ(actual[i], expected[i]) << what << " at bar " << i;
    } else {
      EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::max(1.0f, std::fabs(expected[i]))) << what << " at bar " << i;
    }
  }
}

struct SeriesCase {
  const char16_t* expression;
  std::vector<float> closes;
  std::vector<float> expected;
};

TEST(BuiltinFunctionsTest, SeriesResults) {
  const SeriesCase cases[] = {
      // Averages: MA's warm-up, EMA starting at the first valid bar, SMA starting over at bar 1.
      {u"MA(C,5)", {1, 2, 3, 4, 5, 6}, {I, I, I, I, 3, 4}},
      {u"MA(C,7)", {1, 2, 3}, {I, I, I}},
      {u"MA(C,0)", {1, 2, 3}, {I, I, I}},
      {u"MA(C,BARSCOUNT(C)+1)", {2, 4, 6}, {2, 3, 4}},
      {u"EMA(C,3)", {I, I, I, I, 4, 8}, {I, I, I, I, 4, 6}},
      {u"EXPMA(C,3)", {4, 8}, {4, 6}},
      {u"SMA(C,3,1)", {1, 2, 3, 4}, {1, 2, 7.0f / 3, 26.0f / 9}},
      {u"SMA(C,3,1)", {5, I, 6, 9}, {5, I, 6, 7}},
      {u"DMA(C,0.5)", {2, 4, 8}, {2, 4, 6}},
      {u"DMA(C,C/C/2)", {2, 4, 8}, {2, 3, 5.5f}},
      {u"STD(C,3)", {1, 2, 3, 4}, {I, I, 1, 1}},
      {u"STD(C,2)", {-1, 1, 5}, {I, I, std::sqrt(8.0f)}},  // a zero mean has no deviation
      {u"AVEDEV(C,2)", {1, 3, 5}, {I, I, 1}},
      {u"AVEDEV(C,1)", {1, 3, 5}, {I, I, I}},
      {u"SLOPE(C,3)", {1, 2, 4, 6}, {I, I, I, 2}},
      // Windows: INVALID never wins HHV but stays the result of LLV.
      {u"HHV(C,3)", {1, 3, 2, I, 1}, {1, 3, 3, 3, 2}},
      {u"LLV(C,3)", {1, 3, 2, I, 1}, {1, 1, 1, I, 1}},
      {u"HHV(C,1)", {1, 3, 2}, {1, 3, 2}},
      {u"HHV(C,BARSCOUNT(C)+1)", {3, 1, 2, 1}, {3, 3, 3, 3}},
      {u"HHVBARS(C,3)", {5, 7, 7}, {0, 0, 1}},
      {u"HHVBARS(C,0)", {5, 7, 7}, {0, 0, 0}},
      {u"LLVBARS(C,2)", {3, 1, 2}, {0, 0, 1}},
      {u"LLVBARS(C,3)", {3, I, 2}, {0, 0, 1}},
      {u"COUNT(C,2)", {0, I, 0}, {0, 1, 1}},
      {u"COUNT(C,0)", {1, 1}, {0, 0}},
      {u"EVERY(C,2)", {1, I, 0, 1, 1}, {0, 0, 0, 0, 1}},
      {u"EVERY(C,0)", {0, 0}, {1, 1}},
      {u"SUM(C,0)", {1, 2, 3}, {1, 3, 6}},
      {u"SUM(C,0)", {1, I, 3}, {1, I, 4}},
      {u"SUM(C,2)", {1, 2, 3}, {I, I, 5}},
      {u"SUM(C,-1)", {1, I, 3}, {0, I, 0}},
      {u"SUM(C,BARSCOUNT(C))", {1, 2, 3}, {0, 2, 5}},
      {u"SUMBARS(C,5)", {2, 2, 2, 2}, {I, I, 1, 1}},
      {u"SUMBARS(C,1)", {9, 0, 0}, {I, 1, 1}},
      // References: behind, ahead (INVALID beyond the data) and per bar.
      {u"REF(C,0)", {1, 2, 3}, {1, 2, 3}},
      {u"REF(C,3)", {1, 2, 3, 4, 5}, {I, I, I, 1, 2}},
      {u"REF(C,-1)", {1, 2, 3}, {2, 3, I}},
      {u"REF(C,BARSCOUNT(C))", {4, 5, 6}, {4, 4, 4}},
      {u"REF(7,1-BARSCOUNT(C))", {4, 5, 6}, {I, 7, I}},
      // Conditions and signals.
      {u"NOT(C)", {0, 2, I}, {1, 0, 0}},
      {u"IF(C>2,C,0)", {1, 3, I}, {0, 3, I}},
      {u"IFF(C>2,C,0)", {1, 3}, {0, 3}},
      {u"IFN(C>2,C,0)", {1, 3, I}, {1, 0, I}},
      {u"CROSS(C,2)", {1, 3, 2, 3}, {0, 1, 0, 0}},
      {u"CROSS(2,C)", {3, 1, 2, 1}, {0, 1, 0, 0}},
      {u"CROSS(C,REF(C,1)+1)", {1, 5, I}, {0, 0, I}},
      {u"UPNDAY(C,2)", {1, 2, 2, 1, 3}, {0, 0, 1, 0, 0}},
      {u"UPNDAY(C,0)", {1, 2, 1}, {0, 1, 0}},
      {u"UPNDAY(C,1)", {1, I, 3}, {0, I, I}},
      {u"DOWNNDAY(C,2)", {5, 4, 3, 3}, {I, I, 1, 0}},
      {u"DOWNNDAY(C,0)", {5, 4, 3}, {I, I, I}},
      {u"DOWNNDAY(C,1)", {5}, {I}},
      {u"FILTER(C,2)", {1, 1, 1, 1, 1}, {1, 0, 0, 1, 0}},
      {u"FILTER(C,1)", {I, 0, 2, 2}, {I, 0, 1, 0}},
      {u"BACKSET(C,2)", {0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0}},
      {u"BACKSET(C,1)", {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}},  // the second signal clears bar 1
      {u"BACKSET(C,0)", {1, 1}, {I, I}},
      {u"BARSLAST(C)", {0, 1, 0, 0}, {1, 0, 1, 2}},
      // Element-wise arithmetic.
      {u"MIN(C,2)", {1, 3, I}, {1, 2, I}},
      {u"MAX(2,C)", {1, 3, I}, {2, 3, I}},
      {u"MAX(C,REF(C,1))", {1, 3, 2}, {I, 3, 3}},
      {u"REVERSE(C)", {1, I}, {-1, 1000000}},
      {u"ABS(C)", {-2, I}, {2, I}},
      {u"ATAN(C)", {1, I}, {static_cast<float>(std::atan(1.0)), I}},
      {u"BARSCOUNT(C)", {9, 9, 9}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    Evaluation e(barsOf(c.closes));
    expectSeries(e.series(c.expression), c.expected, narrow(c.expression));
  }
}

TEST(BuiltinFunctionsTest, CrossNeedsTheLineBelowOnThePreviousBar) {
  // Close and open are equal on bar 0, so the close moving above the open is no cross.
  Evaluation e(barsOf({1, 2, 3}, {1, 1, 4}));
  expectSeries(e.series(u"CROSS(C,O)"), {0, 0, 0}, "CROSS(C,O)");
  Evaluation below(barsOf({0, 2, 3}, {1, 1, 4}));
  expectSeries(below.series(u"CROSS(C,O)"), {0, 1, 0}, "CROSS(C,O)");
}

TEST(BuiltinFunctionsTest, ScalarResults) {
  const struct {
    const char16_t* expression;
    Value expected;
  } cases[] = {
      {u"RGB(255,0,0)", Value::integer(255)},  {u"RGB(256,0,0)", Value::integer(0)},
      {u"RGB(0,1,2)", Value::integer(131328)}, {u"NOT(0)", Value::real(1)},
      {u"NOT(3)", Value::real(0)},             {u"SUM(2,3)", Value::real(6)},
      {u"SUM(2,0)", Value::integer(2)},        {u"MAX(2,5)", Value::real(5)},
      {u"MIN(2,5.5)", Value::real(2)},         {u"ABS(-3)", Value::integer(3)},
      {u"ABS(-2.5)", Value::real(2.5)},        {u"REVERSE(4)", Value::integer(-4)},
      {u"ACOS(1)", Value::integer(0)},         {u"ATAN(1.0)", Value::real(std::atan(1.0))},
      {u"CROSS(1,2)", Value::real(0)},         {u"MA(5,3)", Value::integer(5)},
      {u"EMA(2.5,3)", Value::real(2.5)},       {u"REF(7,2)", Value::integer(7)},
      {u"IF(1,7,8)", Value::integer(7)},       {u"IFN(1,7,8)", Value::integer(8)},
      {u"BARSLAST(-2)", Value::integer(2)},    {u"ZIG(9,5)", Value::integer(9)},
  };
  Evaluation e(barsOf({1, 2, 3}));
  for (const auto& c : cases) {
    const FormulaLine& line = e.run(c.expression);
    ASSERT_EQ(line.values.size(), 1u) << narrow(c.expression);
    EXPECT_EQ(line.values[0], c.expected) << narrow(c.expression);
  }
}

TEST(BuiltinFunctionsTest, UnhandledCallsAreUndefined) {
  Evaluation e(barsOf({1, 2, 3}));
  for (const char16_t* expression : {u"MA(C)", u"SMA(C,3)", u"RGB(1,2)", u"CURRBARSCOUNT(C)", u"CURRBARSCOUNT()",
                                     u"EMA(C,C)"}) {
    const FormulaLine& line = e.run(expression);
    EXPECT_TRUE(line.values.empty()) << narrow(expression);
    ASSERT_EQ(e.runtime().lineErrors().size(), 1u) << narrow(expression);
    EXPECT_EQ(e.runtime().lineErrors()[0].error.code, ScriptErrorCode::Undefined) << narrow(expression);
  }
}

TEST(BuiltinFunctionsTest, ZigJoinsTheTurningPoints) {
  const SeriesCase cases[] = {
      // Turns at bars 1 (12) and 3 (9), and a last swing up to 13 confirmed at bar 5.
      {u"ZIG(C,10)", {10, 12, 11, 9, 10, 13, 12}, {10, 12, 10.5f, 9, 11, 13, 12}},
      // A move beyond the last swing (13 past the confirmed 12) moves that turning point.
      {u"ZIG(C,10)", {10, 12, 11.5f, 13}, {10, 11, 12, 13}},
      // Leading INVALID bars stay INVALID; the line starts at the first valid bar.
      {u"ZIG(C,10)", {I, 10, 12, 11, 11}, {I, 10, 12, 11.5f, 11}},
      {u"ZIG(3,10)", {10, 12, 11.5f, 13}, {10, 11, 12, 13}},
      {u"ZIG(C,10)", {10, 12}, {I, I}},
  };
  for (const auto& c : cases) {
    Evaluation e(barsOf(c.closes));
    expectSeries(e.series(c.expression), c.expected, narrow(c.expression));
  }
}

// Two bars: bar 0 ranges 10..14, bar 1 ranges 12..14, both closing at 13.
std::vector<KBar> winnerBars(float volume) {
  return {KBar{kFirstBarTime, 12, 14, 10, 13, volume, 1}, KBar{kFirstBarTime + 86400, 13, 14, 12, 13, volume, 1}};
}

TEST(BuiltinFunctionsTest, WinnerSharesTheChipsBelowThePrice) {
  FormulaData smallCapital;  // 10 000 lots, a million shares: one bar's volume makes it up
  smallCapital.financeReportDate = 20100101;
  smallCapital.circulatingShares = 100;

  Evaluation one(winnerBars(1e5f), smallCapital);
  // Bar 1 alone is a triangle over 12..14 peaking at 13: half of it lies below 13.
  EXPECT_NEAR(one.series(u"WINNER(C)")[1], 0.5f, 0.01f);
  EXPECT_EQ(one.series(u"WINNER(C-1.01)")[1], 0.0f);
  EXPECT_EQ(one.series(u"WINNER(C+1)")[1], 1.0f);
  EXPECT_EQ(one.series(u"WINNER(13)"), one.series(u"WINNER(C)"));

  // 15 million circulating shares (150 000 lots) need both bars of 10 million shares
  // each; counting lots of volume as shares against lots of capital took one. Bar 0's
  // triangle over 10..14 peaks at 12 and has 7/8 of its chips below 13, the part below
  // bar 1's range included: (0.5 + 0.875) / 2.
  FormulaData twoBarsOfCapital = smallCapital;
  twoBarsOfCapital.circulatingShares = 1500;
  Evaluation two(winnerBars(1e5f), twoBarsOfCapital);
  EXPECT_NEAR(two.series(u"WINNER(C)")[1], 0.6875f, 0.01f);
  EXPECT_EQ(two.series(u"WINNER(C-3.01)")[1], 0.0f);

  // A bar without a range has no chips.
  std::vector<KBar> flat = barsOf({5, 5});
  Evaluation none(flat, smallCapital);
  expectSeries(none.series(u"WINNER(C)"), {0, 0}, "WINNER over flat bars");
}

// The default formula set calls the built-ins in every way they accept: no line of it may
// fail over ordinary bars.
TEST(BuiltinFunctionsTest, EveryDefaultFormulaRunsWithoutAScriptError) {
  const auto directory = std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "formulas";
  std::string error;
  auto set = loadFormulaSet(directory.string(), &error);
  ASSERT_TRUE(set) << error;
  std::vector<KBar> bars(300);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const float open = 10.0f + static_cast<float>(i % 17) * 0.3f;
    bars[i] = KBar{kFirstBarTime + static_cast<std::int32_t>(i) * 86400, open, open + 0.5f, open - 0.4f,
                   open + (i % 3 ? 0.2f : -0.2f), 1000.0f + static_cast<float>(i), 1.2e4f};
  }
  FormulaData data;
  data.bars = &bars;
  FormulaEngine engine;
  for (const auto& group : set->groups) {
    for (const auto& definition : group.formulas) {
      auto instance = engine.create(nullptr);
      ASSERT_TRUE(instance->bind(definition)) << narrow(definition.name);
      instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
      ASSERT_TRUE(instance->compute()) << narrow(definition.name);
      for (const auto& failed : instance->runtime().lineErrors())
        ADD_FAILURE() << narrow(definition.name) << " line " << failed.line << ": " << failed.error.message << " at \""
                      << failed.error.context << "\"";
    }
  }
}

}  // namespace
}  // namespace ostrel
