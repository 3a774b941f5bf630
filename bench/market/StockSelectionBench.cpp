// Selecting a stock: creating its cache, loading 6000 daily bars and 20 days of
// five-minute bars, rebuilding the weekly and 60-minute series and making the view copy,
// measured against reading the same two files into memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "market/CachePool.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/MarketTime.h"
#include "market/StockCache.h"

namespace ostrel {
namespace {

constexpr int kStocks = 16;
constexpr int kDailyBars = 6000;
constexpr int kFiveMinuteDays = 20;

StockId stockAt(int i) { return 0x600000 + static_cast<StockId>(i); }

// A data directory with kStocks stocks, made once for the whole run.
class BenchData {
 public:
  BenchData() {
    root_ = std::filesystem::temp_directory_path() / ("ostrel-market-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    tree().ensureDirectories();
    for (int s = 0; s < kStocks; ++s) {
      std::vector<KBar> days;
      std::int64_t day = marketMidnight(2000, 1, 3);
      for (int i = 0; i < kDailyBars; ++i, day += 86400) {
        const float p = 10.0f + static_cast<float>((i * 7 + s) % 300) / 100.0f;
        days.push_back(KBar{static_cast<std::int32_t>(day), p, p + 0.2f, p - 0.2f, p + 0.1f, 1000.0f + i, 2e4f + i});
      }
      writeWholeFile(tree().dayFile(stockAt(s)), days.data(), days.size() * sizeof(KBar));
      std::vector<KBar> fives;
      for (int d = 0; d < kFiveMinuteDays; ++d) {
        const std::int64_t midnight = marketMidnight(2024, 5, 1 + d);
        for (int slot = 0; slot < 48; ++slot) {
          const int minute = slot < 24 ? 9 * 60 + 35 + slot * 5 : 13 * 60 + 5 + (slot - 24) * 5;
          const float p = 10.0f + static_cast<float>(slot % 13) / 100.0f;
          fives.push_back(KBar{static_cast<std::int32_t>(midnight + minute * 60), p, p + 0.05f, p - 0.05f, p, 50, 500});
        }
      }
      writeWholeFile(tree().min5File(stockAt(s)), fives.data(), fives.size() * sizeof(KBar));
    }
  }
  ~BenchData() { std::filesystem::remove_all(root_); }
  DataTree tree() const { return DataTree(root_.string()); }

 private:
  std::filesystem::path root_;
};

BenchData& benchData() {
  static BenchData data;
  return data;
}

// Baseline: the two files of a stock read into memory.
void BM_ReadStockFiles(benchmark::State& state) {
  const DataTree tree = benchData().tree();
  int s = 0;
  for (auto _ : state) {
    auto day = readWholeFile(tree.dayFile(stockAt(s)));
    auto five = readWholeFile(tree.min5File(stockAt(s)));
    benchmark::DoNotOptimize(day);
    benchmark::DoNotOptimize(five);
    s = (s + 1) % kStocks;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadStockFiles)->Unit(benchmark::kMicrosecond);

// One selection as the store does it: cache created and loaded, weekly and 60-minute
// series rebuilt, view copy made. Each selection goes to a stock not in the pool.
void BM_SelectStock(benchmark::State& state) {
  const DataTree tree = benchData().tree();
  int s = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<StockCache>(stockAt(s), nullptr, nullptr);
    cache->loadFiles(tree);
    benchmark::DoNotOptimize(cache->series(static_cast<int>(KPeriod::Week)).count());
    benchmark::DoNotOptimize(cache->series(static_cast<int>(KPeriod::Min60)).count());
    auto view = StockCache::makeViewCopy(*cache, static_cast<int>(KPeriod::Week));
    benchmark::DoNotOptimize(view->series(static_cast<int>(KPeriod::Week)).count());
    state.PauseTiming();
    view.reset();
    cache.reset();  // nothing dirty: no save
    state.ResumeTiming();
    s = (s + 1) % kStocks;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectStock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel
