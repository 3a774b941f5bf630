#pragma once
// The bars laid out one array per field, as the data names read them, made once per
// change of the bars and handed to every formula instance computing over them (a chart's
// main formula and its panes). A handed-out set never changes: making the arrays again
// while an instance still holds the old ones gives a new set.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formula/DataContext.h"

namespace ostrel {

struct BarArrays {
  std::vector<float> high, open, low, close, volume, amount, date;
  // The bar time each date was made from; a refill keeps the dates of unchanged times.
  std::vector<std::int32_t> dateTimes;

  void fill(const std::vector<KBar>& bars);
};

class SharedBarArrays {
 public:
  // The arrays of data's bars: the last ones made while the data, the bar count and the
  // first and last bars are as they were, unless the bars were marked changed since and
  // differ from those the arrays were made of.
  std::shared_ptr<const BarArrays> arraysOf(const FormulaData& data);
  // The bars may have changed in place: the next request compares them.
  void markChanged();

 private:
  std::mutex mutex_;
  std::shared_ptr<BarArrays> arrays_;
  FormulaData data_;
  std::vector<KBar> bars_;  // what the arrays were made of; comparing costs less than making
  bool changed_ = false;
};

}  // namespace ostrel
