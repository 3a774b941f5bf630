// Screening MACD's golden cross over a 5000-stock demo market: the screening pool on every
// core against the same formula run stock by stock in one thread, the way one run of
// ostrel-cli formula does it (read the bars, bind, compute, look at the last bar).
//
//   screen_bench [--benchmark_...] ; OSTREL_SCREEN_BENCH_DIR=DIR picks the market folder
//   (default $TMPDIR/ostrel-screen-bench-5000, generated on the first run and kept).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "formula/FormulaEngine.h"
#include "formula/ScreenMarket.h"
#include "formula/StockScreen.h"
#include "server/demo/DemoMarket.h"

namespace ostrel {
namespace {

constexpr int kStocks = 5000;
constexpr const char16_t* kGoldenCross = u"DIF:=EMA(CLOSE,12)-EMA(CLOSE,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);";

std::string marketDir() {
  if (const char* dir = std::getenv("OSTREL_SCREEN_BENCH_DIR")) return dir;
  return (std::filesystem::temp_directory_path() / "ostrel-screen-bench-5000").string();
}

const ScreenMarket& market() {
  static ScreenMarket loaded{DataTree(marketDir())};
  static const bool ready = [] {
    DemoOptions options;
    options.stocks = kStocks;
    std::string error;
    if (!generateDemoMarket(DataTree(marketDir()), options, &error) || !loaded.load(&error)) {
      std::fprintf(stderr, "screen_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return true;
  }();
  (void)ready;
  return loaded;
}

FormulaDefinition goldenCross() {
  FormulaDefinition d;
  d.id = 1;
  d.name = d.displayName = u"GOLDEN";
  d.text = kGoldenCross;
  return d;
}

void perStockCounters(benchmark::State& state, std::size_t stocks) {
  state.counters["stocks"] = static_cast<double>(stocks);
  // Seconds per stock of the wall-clock time.
  state.counters["per_stock"] =
      benchmark::Counter(static_cast<double>(stocks), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_ScreenAllCores(benchmark::State& state) {
  const ScreenMarket& m = market();
  ScreenRequest request;
  request.formula = goldenCross();
  request.threads = static_cast<unsigned>(state.range(0));
  std::size_t hits = 0;
  for (auto _ : state) {
    const ScreenResult result = screenStocks(m.stocks(), request, m.source(6, AdjustMode::None));
    hits = result.hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  perStockCounters(state, m.stocks().size());
}
BENCHMARK(BM_ScreenAllCores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The formula run by itself for each stock, one after the other.
void BM_StockByStockOneThread(benchmark::State& state) {
  const ScreenMarket& m = market();
  const FormulaDefinition definition = goldenCross();
  FormulaEngine engine;
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const ScreenStock& stock : m.stocks()) {
      std::vector<KBar> bars;
      FormulaData data;
      if (!m.barsOf(stock.id, 6, AdjustMode::None, bars, data)) continue;
      data.bars = &bars;
      auto instance = engine.create(nullptr);
      instance->bind(definition);
      instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
      instance->compute();
      const int line = findScreenLine(instance->lines(), "");
      if (line >= 0 && newestSignal(instance->lines()[line], bars.size(), 1)) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  perStockCounters(state, m.stocks().size());
}
BENCHMARK(BM_StockByStockOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "screen_bench: %u hardware threads\n", std::thread::hardware_concurrency());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
