// The chip panels' computations: the "本" panel's distribution (the 150-bar window of a
// stock without a share count, buckets 0.3 % of the chart's price range wide) and the five
// cost layers of the "势" panel, each against the rule written as a plain loop over every
// bucket and every bar of the same windows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "market/Chips.h"

namespace ostrel {
namespace {

constexpr int kBars = 2000;
constexpr int kWindowBars = 150;
constexpr int kLayerBacks[] = {5, 10, 20, 30, 60};

std::vector<KBar> randomWalk() {
  std::mt19937 random(11);
  std::normal_distribution<float> move(0.0f, 0.02f);
  std::uniform_real_distribution<float> spread(0.005f, 0.05f), volume(2000.0f, 90000.0f);
  std::vector<KBar> bars;
  float close = 10.0f;
  for (int i = 0; i < kBars; ++i) {
    const float open = close;
    close = std::max(1.0f, open * (1.0f + move(random)));
    const float high = std::max(open, close) * (1.0f + spread(random) / 2);
    const float low = std::min(open, close) * (1.0f - spread(random) / 2);
    bars.push_back({86400 * i, open, high, low, close, volume(random), 0});
  }
  return bars;
}

const std::vector<KBar>& bars() {
  static const std::vector<KBar> walk = randomWalk();
  return walk;
}

// 0.3 % of the price range of the last window, rounded out to 0.3 as the K-line's scale is.
double panelStep() {
  double low = 1e9, high = 0;
  for (int i = kBars - kWindowBars; i < kBars; ++i) low = std::min(low, double(bars()[i].low)), high = std::max(high, double(bars()[i].high));
  return ((std::trunc(high / 0.3) + 1) * 0.3 - std::trunc(low / 0.3) * 0.3) * 0.003;
}

// The rule as it reads: for every bucket price, every bar of the window; then the totals.
double plainChips(const std::vector<KBar>& b, int end, double step) {
  const int start = std::max(0, end - kWindowBars + 1);
  double L = b[start].low, H = b[start].high;
  for (int i = start; i <= end; ++i) L = std::min(L, double(b[i].low)), H = std::max(H, double(b[i].high));
  std::vector<std::uint32_t> prices, volumes;
  double total = 0, smallest = 1e300, largest = -1e300;
  for (std::size_t k = 0; L + double(k) * step < H; ++k) {
    const double p = L + double(k) * step;
    double v = 0;
    for (int i = start; i <= end; ++i) {
      const double lo = b[i].low, hi = b[i].high, r = hi - lo;
      if (!(r > 0.0001) || !(lo < p && p < hi)) continue;
      const double w = step < r ? b[i].volume * 100.0 * step / r : b[i].volume * 100.0;
      v += w * std::min(hi - p, p - lo) * 4 / r;
    }
    prices.push_back(static_cast<std::uint32_t>(p * 1000));
    volumes.push_back(static_cast<std::uint32_t>(v));
    total += v;
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  benchmark::DoNotOptimize(prices.data());
  benchmark::DoNotOptimize(volumes.data());
  return total + smallest + largest;
}

void BM_ChipPanel(benchmark::State& state) {
  const double step = panelStep();
  for (auto _ : state) benchmark::DoNotOptimize(computeChips(bars(), -1, 0, 0, step));
  state.counters["buckets"] = static_cast<double>(computeChips(bars(), -1, 0, 0, step)->buckets.prices.size());
}

void BM_ChipPanelPlainLoop(benchmark::State& state) {
  const double step = panelStep();
  for (auto _ : state) benchmark::DoNotOptimize(plainChips(bars(), kBars - 1, step));
}

void BM_CostLayers(benchmark::State& state) {
  const double step = panelStep();
  for (auto _ : state)
    for (int back : kLayerBacks) benchmark::DoNotOptimize(computeChips(bars(), -1, back, 0, step));
}

void BM_CostLayersPlainLoop(benchmark::State& state) {
  const double step = panelStep();
  for (auto _ : state)
    for (int back : kLayerBacks) benchmark::DoNotOptimize(plainChips(bars(), kBars - 1 - back, step));
}

BENCHMARK(BM_ChipPanel);
BENCHMARK(BM_ChipPanelPlainLoop);
BENCHMARK(BM_CostLayers);
BENCHMARK(BM_CostLayersPlainLoop);

}  // namespace
}  // namespace ostrel
