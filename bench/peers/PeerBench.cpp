// The engine's four default formulas (MACD, KDJ, RSI, BOLL of data/formulas) over one
// random walk of bars, and, when built with OSTREL_WITH_TALIB by talib.sh, TA-Lib's MACD,
// STOCH, RSI (the three periods of our RSI) and BBANDS over the same bars in the same run.
// `--write-bars FILE` writes the bars as CSV for hqchart.sh instead of timing anything.
//
// The engine's figure covers a whole evaluation as a chart does it (bars to series,
// interpreting the formula text, the value range); TA-Lib's covers its kernels over arrays
// prepared once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../formula/IndicatorBars.h"
#include "formula/FormulaSetSource.h"

#ifdef OSTREL_WITH_TALIB
#include "ta_libc.h"
#endif

namespace {

using namespace ostrel;

constexpr std::size_t kBars = 65535;
const char* const kDefaultFormulas[] = {"MACD", "KDJ", "RSI", "BOLL"};
std::string formulaDirectory = "data/formulas";

std::vector<FormulaDefinition> defaultFormulas() {
  std::string error;
  const auto set = loadFormulaSet(formulaDirectory, &error);
  if (!set) {
    std::fprintf(stderr, "no formula set in %s: %s\n", formulaDirectory.c_str(), error.c_str());
    std::exit(1);
  }
  std::vector<FormulaDefinition> found;
  for (const char* name : kDefaultFormulas)
    for (const auto& group : set->groups)
      for (const auto& f : group.formulas)
        if (f.name == std::u16string(name, name + std::strlen(name))) found.push_back(f);
  if (found.size() != std::size(kDefaultFormulas)) {
    std::fprintf(stderr, "the set in %s lacks one of MACD, KDJ, RSI, BOLL\n", formulaDirectory.c_str());
    std::exit(1);
  }
  return found;
}

void BM_OstrelDefaultFormulas(benchmark::State& state) {
  const auto bars = bench::randomWalkBars(kBars);
  bench::IndicatorSet set(defaultFormulas(), bars);
  for (auto _ : state) set.computeAll();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBars));
}
BENCHMARK(BM_OstrelDefaultFormulas)->Unit(benchmark::kMillisecond);

#ifdef OSTREL_WITH_TALIB
// KDJ's K and D are SMA(x, 3, 1), an exponential average with weight 1/3: TA-Lib's EMA
// of period 5 has that weight.
constexpr int kKdjAveragePeriod = 5;

void BM_TaLibKernels(benchmark::State& state) {
  TA_Initialize();
  const auto bars = bench::randomWalkBars(kBars);
  const int n = static_cast<int>(kBars);
  std::vector<double> close(n), high(n), low(n);
  for (int i = 0; i < n; ++i) {
    close[i] = bars[i].close;
    high[i] = bars[i].high;
    low[i] = bars[i].low;
  }
  std::vector<double> a(n), b(n), c(n);
  int begin = 0, count = 0;
  for (auto _ : state) {
    TA_MACD(0, n - 1, close.data(), 12, 26, 9, &begin, &count, a.data(), b.data(), c.data());
    TA_STOCH(0, n - 1, high.data(), low.data(), close.data(), 9, kKdjAveragePeriod, TA_MAType_EMA,
             kKdjAveragePeriod, TA_MAType_EMA, &begin, &count, a.data(), b.data());
    for (int period : {6, 12, 24}) TA_RSI(0, n - 1, close.data(), period, &begin, &count, a.data());
    TA_BBANDS(0, n - 1, close.data(), 20, 2, 2, TA_MAType_SMA, &begin, &count, a.data(), b.data(), c.data());
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBars));
  TA_Shutdown();
}
BENCHMARK(BM_TaLibKernels)->Unit(benchmark::kMillisecond);
#endif

bool writeBars(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fputs("time,open,high,low,close,volume,amount\n", f);
  for (const KBar& b : bench::randomWalkBars(kBars))
    std::fprintf(f, "%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", b.time, b.open, b.high, b.low, b.close, b.volume, b.amount);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = std::getenv("OSTREL_FORMULA_DIR")) formulaDirectory = dir;
  if (argc == 3 && std::strcmp(argv[1], "--write-bars") == 0) return writeBars(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
