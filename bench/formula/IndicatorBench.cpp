// MACD, KDJ, RSI and BOLL evaluated through the whole formula engine (translation, script
// engine, built-in functions, series operators, pool) against the same four indicators
// written as plain loops, over 65535 bars in the same run. The ratio of the two totals is
// what the engine costs over hand-written code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "IndicatorBars.h"

namespace {

using namespace ostrel;

constexpr std::size_t kBars = 65535;

const char16_t* const kFormulas[] = {
    u"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;",
    u"RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
    u"LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100;",
    u"BOLL:MA(CLOSE,20);UB:BOLL+2*STD(CLOSE,20);LB:BOLL-2*STD(CLOSE,20);",
};

// Building the bars and binding the four formulas happens before the loop, so only recomputation
// is timed.
void BM_EngineIndicators(benchmark::State& state) {
  const auto bars = bench::randomWalkBars(kBars);
  std::vector<FormulaDefinition> definitions;
  for (const char16_t* text : kFormulas) {
    definitions.emplace_back();
    // The id is read after emplace_back, so the four definitions get ids 1 to 4.
    definitions.back().id = static_cast<int>(definitions.size());
    definitions.back().text = text;
  }
  bench::IndicatorSet set(definitions, bars);
  for (auto _ : state) set.computeAll();
  // Items count bars per iteration, not bars times indicators, so the rate compares directly with
  // the hand-written benchmark.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBars));
}

// The same definitions as the built-ins, one array per result line.
struct HandResults {
  explicit HandResults(std::size_t n)
      : ema12(n), ema26(n), dif(n), dea(n), macd(n), rsv(n), k(n), d(n), j(n), rsi(n), boll(n), ub(n), lb(n) {}
  std::vector<float> ema12, ema26, dif, dea, macd, rsv, k, d, j, rsi, boll, ub, lb;
};

// Exponential average with weight 2/(period+1), seeded with the first input; n must be at least 1.
// Example, period 12, previous 10, input 12.6: (11*10 + 2*12.6)/13 = 135.2/13 = 10.4.
void ema(const float* x, float* r, std::size_t n, double period) {
  r[0] = x[0];
  for (std::size_t i = 1; i < n; ++i) r[i] = static_cast<float>(((period - 1) * r[i - 1] + 2.0 * x[i]) / (period + 1));
}

// Weighted smoothing: (period-weight) parts of the previous result plus weight parts of the input.
// Example, period 3 weight 1, previous 30, input 60: (2*30 + 60)/3 = 40.
void sma(const float* x, float* r, std::size_t n, double period, double weight) {
  r[0] = x[0];
  for (std::size_t i = 1; i < n; ++i)
    r[i] = static_cast<float>(((period - weight) * r[i - 1] + weight * x[i]) / period);
}

void handIndicators(const std::vector<KBar>& bars, HandResults& h, std::vector<float>& close,
                    std::vector<float>& up, std::vector<float>& move, std::vector<float>& upAverage,
                    std::vector<float>& moveAverage) {
  const std::size_t n = bars.size();
  // Closes are copied into a contiguous array because ema and the loops below take plain float
  // pointers.
  for (std::size_t i = 0; i < n; ++i) close[i] = bars[i].close;

  ema(close.data(), h.ema12.data(), n, 12);
  ema(close.data(), h.ema26.data(), n, 26);
  for (std::size_t i = 0; i < n; ++i) h.dif[i] = h.ema12[i] - h.ema26[i];
  ema(h.dif.data(), h.dea.data(), n, 9);
  for (std::size_t i = 0; i < n; ++i) h.macd[i] = (h.dif[i] - h.dea[i]) * 2;

  for (std::size_t i = 0; i < n; ++i) {
    float lo = bars[i].low, hi = bars[i].high;
    // The window is the current bar plus up to 8 earlier ones, shorter for the first 8 bars.
    for (std::size_t q = i >= 8 ? i - 8 : 0; q < i; ++q) {
      lo = std::min(lo, bars[q].low);
      hi = std::max(hi, bars[q].high);
    }
    // A window whose high equals its low gives INVALID instead of dividing by zero.
    h.rsv[i] = hi > lo ? (bars[i].close - lo) / (hi - lo) * 100 : INVALID;
  }
  sma(h.rsv.data(), h.k.data(), n, 3, 1);
  sma(h.k.data(), h.d.data(), n, 3, 1);
  for (std::size_t i = 0; i < n; ++i) h.j[i] = 3 * h.k[i] - 2 * h.d[i];

  // The first bar has no previous close, so its rise and move are zero.
  up[0] = move[0] = 0;
  for (std::size_t i = 1; i < n; ++i) {
    up[i] = std::max(close[i] - close[i - 1], 0.0f);
    move[i] = std::fabs(close[i] - close[i - 1]);
  }
  sma(up.data(), upAverage.data(), n, 6, 1);
  sma(move.data(), moveAverage.data(), n, 6, 1);
  // RSI is INVALID where the averaged move is zero, such as after a run of unchanged closes.
  for (std::size_t i = 0; i < n; ++i) h.rsi[i] = moveAverage[i] != 0 ? upAverage[i] / moveAverage[i] * 100 : INVALID;

  for (std::size_t i = 0; i < n; ++i) {
    // The 20-bar band needs 20 closes, so bars 0 to 18 stay INVALID.
    if (i < 19) {
      h.boll[i] = h.ub[i] = h.lb[i] = INVALID;
      continue;
    }
    float sum = 0;
    for (std::size_t q = i - 19; q <= i; ++q) sum += close[q];
    const float mean = sum / 20;
    float squares = 0;
    for (std::size_t q = i - 19; q <= i; ++q) squares += (close[q] - mean) * (close[q] - mean);
    // Dividing by 19 (count minus one) gives the sample standard deviation over the 20 closes.
    const float sd = std::sqrt(squares / 19);
    h.boll[i] = mean;
    h.ub[i] = mean + 2 * sd;
    h.lb[i] = mean - 2 * sd;
  }
}

void BM_HandWrittenIndicators(benchmark::State& state) {
  const auto bars = bench::randomWalkBars(kBars);
  HandResults h(kBars);
  // Every buffer is allocated once outside the loop, so only the arithmetic is timed.
  std::vector<float> close(kBars), up(kBars), move(kBars), upAverage(kBars), moveAverage(kBars);
  for (auto _ : state) {
    handIndicators(bars, h, close, up, move, upAverage, moveAverage);
    // lb is the last array written; with ClobberMemory this keeps the whole computation from being
    // dropped.
    benchmark::DoNotOptimize(h.lb.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBars));
}

}  // namespace

BENCHMARK(BM_EngineIndicators)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenIndicators)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
