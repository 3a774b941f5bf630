#include "formula/SharedBarArrays.h"

#include <gtest/gtest.h>

#include "formula/FormulaEngine.h"

namespace ostrel {
namespace {

std::vector<KBar> someBars(std::size_t n) {
  std::vector<KBar> bars(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float p = 10.0f + static_cast<float>(i);
    bars[i] = KBar{1273939200 + static_cast<std::int32_t>(i) * 86400, p, p + 1, p - 1, p + 0.5f, 100, 2};
  }
  return bars;
}

TEST(SharedBarArraysTest, MakesTheArraysOncePerChangeOfTheBars) {
  auto bars = someBars(8);
  FormulaData data;
  data.bars = &bars;
  SharedBarArrays shared;
  auto first = shared.arraysOf(data);
  EXPECT_EQ(first->close[3], 13.5f);
  EXPECT_EQ(first->amount[3], 2000.0f);
  EXPECT_EQ(first->date[1], formulaDate(bars[1].time));
  EXPECT_EQ(shared.arraysOf(data), first);

  // A set still held is never changed: a change in place gives a new one.
  bars[3].close = 99;
  shared.markChanged();
  auto second = shared.arraysOf(data);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->close[3], 13.5f);
  EXPECT_EQ(second->close[3], 99.0f);

  // Other data, a new last bar or a new bar count are new bars even unmarked.
  FormulaData other = data;
  other.stock = 600000;
  EXPECT_NE(shared.arraysOf(other), second);
  bars.back().close = 7;
  EXPECT_EQ(shared.arraysOf(other)->close.back(), 7.0f);
  bars.push_back(bars.back());
  EXPECT_EQ(shared.arraysOf(other)->close.size(), 9u);
  FormulaData none;
  EXPECT_TRUE(shared.arraysOf(none)->close.empty());
}

TEST(SharedBarArraysTest, InstancesOverTheSameBarsShareThem) {
  const FormulaEngine engine;
  auto shared = std::make_shared<SharedBarArrays>();
  auto main = engine.create(nullptr, shared);
  auto pane = engine.create(nullptr, shared);
  FormulaDefinition d;
  d.id = 1;
  d.text = u"A:C+1;";
  ASSERT_TRUE(main->bind(d));
  ASSERT_TRUE(pane->bind(d));
  auto bars = someBars(5);
  FormulaData data;
  data.bars = &bars;
  for (auto* f : {main.get(), pane.get()}) {
    f->setData(data, 0, 4);
    ASSERT_TRUE(f->compute());
  }
  EXPECT_EQ(main->data().close().data(), pane->data().close().data());

  // Changed in place and unseen until invalidated, as a chart invalidates all its
  // formulas before computing them again.
  bars[4].open = 50;
  main->invalidate();
  pane->invalidate();
  for (auto* f : {main.get(), pane.get()}) {
    ASSERT_TRUE(f->compute());
    EXPECT_EQ(f->data().open()[4], 50.0f);
    EXPECT_EQ(f->lines()[0].values[0].asSeries().data[4], 15.5f);
  }
  EXPECT_EQ(main->data().close().data(), pane->data().close().data());
}

}  // namespace
}  // namespace ostrel
