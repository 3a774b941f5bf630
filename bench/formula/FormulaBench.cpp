// Formula evaluation against a hand-written loop doing the same arithmetic over the same
// bars: the ratio of the two shows what the interpreter and the pool cost per bar.
#include <benchmark/benchmark.h>

#include <vector>

#include "formula/FormulaEngine.h"

namespace {

using namespace ostrel;

std::vector<KBar> bars(std::size_t n) {
  std::vector<KBar> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float p = 10.0f + static_cast<float>(i % 17) * 0.25f;
    out[i] = KBar{static_cast<std::int32_t>(1273939200 + i * 86400), p, p + 1, p - 1, p + 0.125f, 1000.0f + i % 5, 2};
  }
  return out;
}

constexpr char16_t kFormula[] = u"MID:=(C+O)/2;BODY:C-O;RANGE:(H-L)*100/C;UP:C>MID AND V>1001;";

void BM_FormulaCompute(benchmark::State& state) {
  const auto data = bars(static_cast<std::size_t>(state.range(0)));
  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  FormulaDefinition d;
  d.id = 1;
  d.text = kFormula;
  instance->bind(d);
  FormulaData fd;
  fd.bars = &data;
  instance->setData(fd, 0, static_cast<int>(data.size()) - 1);
  for (auto _ : state) {
    instance->invalidate();
    benchmark::DoNotOptimize(instance->compute());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same results written by hand, one array per result as the formula keeps them.
void BM_HandWrittenBaseline(benchmark::State& state) {
  const auto data = bars(static_cast<std::size_t>(state.range(0)));
  const std::size_t n = data.size();
  std::vector<float> mid(n), body(n), range(n), up(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      const KBar& b = data[i];
      mid[i] = (b.close + b.open) / 2;
      body[i] = b.close - b.open;
      range[i] = (b.high - b.low) * 100 / b.close;
      up[i] = b.close > mid[i] && b.volume > 1001 ? 1.0f : 0.0f;
    }
    benchmark::DoNotOptimize(up.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Re-evaluating when only the visible range changed.
void BM_FormulaScrollOnly(benchmark::State& state) {
  const auto data = bars(static_cast<std::size_t>(state.range(0)));
  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  FormulaDefinition d;
  d.id = 1;
  d.text = kFormula;
  instance->bind(d);
  FormulaData fd;
  fd.bars = &data;
  int first = 0;
  for (auto _ : state) {
    first = (first + 1) % 100;
    instance->setData(fd, first, first + 200);
    benchmark::DoNotOptimize(instance->compute());
  }
}

}  // namespace

BENCHMARK(BM_FormulaCompute)->Arg(1000)->Arg(4000)->Arg(100000);
BENCHMARK(BM_HandWrittenBaseline)->Arg(1000)->Arg(4000)->Arg(100000);
BENCHMARK(BM_FormulaScrollOnly)->Arg(4000);
BENCHMARK_MAIN();
