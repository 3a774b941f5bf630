// Screening one formula over many stocks: the line chosen, the window of bars, the order
// of the hits, and the same hits from one thread and from many.
#include <gtest/gtest.h>

#include <map>

#include "formula/FormulaEngine.h"
#include "formula/StockScreen.h"

namespace ostrel {
namespace {

constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kFirstBar = 1262304000;  // 2010-01-01 UTC

// Closes per stock; each bar one day after the other.
using Market = std::map<StockId, std::vector<float>>;

ScreenSource sourceOf(const Market& market) {
  // The source captures market by reference, so the map must outlive each screenStocks call that
  // uses it. An unknown id returns false; below, the stock without bars is left out of the
  // screened count of 40.
  return [&market](StockId id, std::vector<KBar>& bars, FormulaData& data) {
    const auto found = market.find(id);
    if (found == market.end()) return false;
    for (std::size_t i = 0; i < found->second.size(); ++i) {
      const float c = found->second[i];
      // Open, high, low and close all equal the close, with a volume of 100 and an amount of close
      // × 100.
      bars.push_back(KBar{kFirstBar + static_cast<std::int32_t>(i) * kDay, c, c, c, c, 100, c * 100});
    }
    data.stock = id;
    return true;
  };
}

FormulaDefinition textFormula(const std::u16string& text) {
  FormulaDefinition d;
  d.id = 1;
  d.name = d.displayName = u"T";
  d.text = text;
  return d;
}

std::vector<FormulaLine> linesOf(const std::u16string& text) {
  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  EXPECT_TRUE(instance->bind(textFormula(text)));
  return instance->lines();
}

TEST(StockScreenTest, LineSelectorsCountDrawnLinesOnly) {
  const auto lines = linesOf(u"H:=C*2;A:C;B:C+1;C>1;");
  ASSERT_EQ(lines.size(), 4u);
  const struct {
    std::string selector;
    int index;
  } cases[] = {
      {"", 1}, {"A", 1}, {"B", 2}, {"#1", 1}, {"#3", 3}, {"#4", -1}, {"#0", -1}, {"#x", -1}, {"H", -1}, {"Z", -1},
  };
  // Returned indices are into all four lines, with H at 0, but #k counts drawn lines from 1. So #1
  // is A at 1, #3 is the unnamed C>1 at 3, and #4 and #0 are out of range. Naming the hidden H
  // fails, an empty selector picks the first drawn line, and -1 means no match.
  for (const auto& c : cases) EXPECT_EQ(findScreenLine(lines, c.selector), c.index) << c.selector;
}

TEST(StockScreenTest, NewestSignalLooksOnlyAtTheLastBarsAndSkipsZeroAndInvalid) {
  float values[] = {1, 0, 2, INVALID, 0};
  FormulaLine line;
  line.values.push_back(Value::series(Series{values, 5}));
  // The window covers only the last within bars. With 2 that is bars 3 and 4, holding INVALID and
  // 0, so there is no signal.
  EXPECT_FALSE(newestSignal(line, 5, 2)) << "the last two bars are invalid and zero";
  // A window of 3 reaches bar 2, the newest bar that is neither zero nor INVALID.
  auto s = newestSignal(line, 5, 3);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bar, 2u);
  EXPECT_EQ(s->value, 2);
  EXPECT_EQ(newestSignal(line, 5, 100)->bar, 2u) << "a window longer than the bars is the whole series";
  // A zero window looks at no bars, and a line without values never signals.
  EXPECT_FALSE(newestSignal(line, 5, 0));
  FormulaLine none;
  EXPECT_FALSE(newestSignal(none, 5, 5));
}

TEST(StockScreenTest, HitsNewestFirstTheSameFromOneThreadOrMany) {
  // The signal is a close above 10: stock k crosses it on bar k of 30 and falls back on bar 20 + k/2.
  Market market;
  std::vector<ScreenStock> stocks;
  for (StockId k = 0; k < 40; ++k) {
    std::vector<float> closes(30, 5.0f);
    // Stock k is above 10 from bar k up to bar 19 + k/2 (integer division), capped at 29. For k ≥
    // 30 the loop starts past the last bar, so the stock never rises.
    for (std::size_t i = k; i < 20 + k / 2 && i < closes.size(); ++i) closes[i] = 11.0f + static_cast<float>(k);
    const StockId id = 0x600000 + k;
    market[id] = closes;
    stocks.push_back(ScreenStock{id, "S" + std::to_string(k)});
  }
  stocks.push_back(ScreenStock{0x600999, "no bars"});
  ScreenRequest request;
  // The first statement is an assignment, so the screened line is the IF result: the close when it
  // is above 10, otherwise 0.
  request.formula = textFormula(u"X:=C;IF(C>10,C,0);");
  request.within = 5;
  request.threads = 1;
  const ScreenResult one = screenStocks(stocks, request, sourceOf(market));
  request.threads = 4;
  const ScreenResult many = screenStocks(stocks, request, sourceOf(market));
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.screened, 40u);
  // Within the last five bars (25..29): stocks whose run starts by bar 29 and ends after
  // bar 24, with their last high bar 19 + k/2 (at most 29).
  std::vector<ScreenHit> expected;
  for (StockId k = 0; k < 30; ++k) {
    // For example, k = 12 gives last = 25, a hit in the window. k = 10 gives 24, which is outside
    // it. From k = 20 on, last is capped at 29.
    const std::int32_t last = std::min<std::int32_t>(29, 19 + static_cast<std::int32_t>(k / 2));
    if (last < 25) continue;
    expected.push_back(ScreenHit{0x600000 + k, "S" + std::to_string(k), kFirstBar + last * kDay, 11.0f + k});
  }
  // stable_sort keeps the stocks' given order among equal times, so the screen must order ties the
  // same way.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const ScreenHit& a, const ScreenHit& b) { return a.time > b.time; });
  ASSERT_EQ(one.hits.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(one.hits[i].id, expected[i].id) << i;
    EXPECT_EQ(one.hits[i].name, expected[i].name) << i;
    EXPECT_EQ(one.hits[i].time, expected[i].time) << i;
    EXPECT_EQ(one.hits[i].value, expected[i].value) << i;
    // The four-thread result must match position by position, so the number of threads must not
    // change the order of the hits.
    ASSERT_LT(i, many.hits.size());
    EXPECT_EQ(many.hits[i].id, one.hits[i].id) << i;
    EXPECT_EQ(many.hits[i].time, one.hits[i].time) << i;
  }
  EXPECT_EQ(many.hits.size(), one.hits.size());
}

TEST(StockScreenTest, AFormulaWithoutStatementOrWithoutTheLineScreensNothing) {
  Market market{{0x600000, {11, 12}}};
  const std::vector<ScreenStock> stocks{{0x600000, "A"}};
  ScreenRequest request;
  request.formula = textFormula(u"");
  // An empty text has no statement, so the request fails.
  EXPECT_FALSE(screenStocks(stocks, request, sourceOf(market)).ok);
  request.formula = textFormula(u"A:C;");
  request.line = "NOPE";
  const ScreenResult missing = screenStocks(stocks, request, sourceOf(market));
  EXPECT_FALSE(missing.ok);
  // The error message must name the selector that matched no line.
  EXPECT_NE(missing.error.find("NOPE"), std::string::npos);
  request.line = "A";
  // Line A's values are the closes 11 and 12, never zero, so the stock gives exactly one hit.
  EXPECT_EQ(screenStocks(stocks, request, sourceOf(market)).hits.size(), 1u);
}

}  // namespace
}  // namespace ostrel
