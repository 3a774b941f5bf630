#pragma once
// What the indicator benchmarks share: one random walk of bars and a set of formula
// instances evaluated over it, as a chart recomputes them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "formula/FormulaEngine.h"

namespace ostrel::bench {

// A random walk with a daily range around the close.
inline std::vector<KBar> randomWalkBars(std::size_t n) {
  std::vector<KBar> out(n);
  std::uint32_t seed = 7;
  double price = 20;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    price *= 1 + (static_cast<double>((seed >> 16) % 2001) - 1000) / 40000.0;
    const float c = static_cast<float>(price);
    out[i] = KBar{static_cast<std::int32_t>(1000000000 + i * 86400), c * 0.995f, c * 1.02f, c * 0.98f, c,
                  1000.0f + static_cast<float>(i % 97), c * 1000};
  }
  return out;
}

// The definitions bound to instances of one engine, each over all of the bars.
class IndicatorSet {
 public:
  IndicatorSet(const std::vector<FormulaDefinition>& definitions, const std::vector<KBar>& bars) {
    data_.bars = &bars;
    for (const auto& definition : definitions) {
      instances_.push_back(engine_.create(nullptr));
      instances_.back()->bind(definition);
      instances_.back()->setData(data_, 0, static_cast<int>(bars.size()) - 1);
    }
  }
  // Every instance evaluated again, as after new data.
  void computeAll() {
    for (auto& instance : instances_) {
      instance->invalidate();
      benchmark::DoNotOptimize(instance->compute());
    }
  }

 private:
  FormulaEngine engine_;
  FormulaData data_;
  std::vector<std::unique_ptr<FormulaInstance>> instances_;
};

}  // namespace ostrel::bench
