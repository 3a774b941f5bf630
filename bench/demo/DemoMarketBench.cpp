// Time to generate the demo market: the whole run into a data directory, and the model
// alone (prices, intraday detail, indices) without writing, so that the two can be told
// apart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "market/MarketTime.h"
#include "server/demo/DemoMarket.h"
#include "server/demo/IndexBuilder.h"
#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"
#include "server/demo/TradingCalendar.h"

namespace {

namespace fs = std::filesystem;

// Close of the trading day (midnight plus 16 hours) is the "now" for both benchmarks, so the full
// run and the model alone cover the same trading days.
const std::int64_t kNow = ostrel::marketMidnight(2026, 12, 9) + 16 * 3600;

void BM_GenerateDemoMarket(benchmark::State& state) {
  // The process id in the directory name keeps concurrent runs of the benchmark from writing into
  // one folder.
  const fs::path dir = fs::temp_directory_path() / ("ostrel-demo-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    // Clearing the previous output is left out of the timing, so every timed run generates into an
    // empty directory.
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
    std::string error;
    const ostrel::DataTree tree(dir.string());
    // A failed generation marks the benchmark as skipped with the returned message rather than
    // reporting a time.
    if (!ostrel::generateDemoMarket(tree, {static_cast<int>(state.range(0)), 1, kNow}, &error))
      state.SkipWithError(error.c_str());
  }
  // The size is read after the loop, from the last run's output; with Iterations(1) that is the
  // only run. MB is decimal, bytes divided by 10^6.
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) bytes += entry.file_size();
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  fs::remove_all(dir);
}
// One iteration per stock count, timed by wall clock because the run writes to disk.
BENCHMARK(BM_GenerateDemoMarket)->Arg(600)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoModelOnly(benchmark::State& state) {
  using namespace ostrel::demo;
  for (auto _ : state) {
    const Universe universe = makeUniverse(static_cast<int>(state.range(0)), 1);
    // 1300 trading days back from kNow, the same history length for every stock.
    const auto days = tradingDays(kNow, 1300);
    const MarketFactors factors = makeMarketFactors(days.size(), 1);
    std::vector<IndexBuilder> builders;
    for (const auto& index : universe.indices) builders.emplace_back(index, days.size());
    for (std::size_t i = 0; i < universe.stocks.size(); ++i) {
      const SeriesHistory history = generateStock(universe.stocks[i], days, factors, 1);
      for (std::size_t x = 0; x < universe.indices.size(); ++x) {
        const auto& members = universe.indices[x].members;
        // binary_search relies on each index's member list being sorted ascending; a stock enters
        // every index that lists its position.
        if (std::binary_search(members.begin(), members.end(), i)) builders[x].addMember(history);
      }
    }
    // DoNotOptimize keeps the finished index series from being discarded as unused.
    for (const auto& builder : builders) benchmark::DoNotOptimize(builder.finish(days));
  }
}
BENCHMARK(BM_DemoModelOnly)->Arg(600)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
