// One quote-table fill and sort of 5000 rows (the refresh that follows every snapshot:
// the rows of 沪深A股 from the stored table, sorted by 涨幅％, and the visible rows of a
// 900 × 680 window formatted), against sorting the same 5000 floats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "MarketFixture.h"
#include "views/table/QuoteTableModel.h"

namespace ostrel {
namespace {

constexpr Rect kWindowClient{0, 0, 900, 680};

struct TableFixture {
  bench::MarketFixture market;
  CodeList codes{nullptr};
  QuoteTable table;
  BlockManager blocks;
  std::vector<float> changes;

  TableFixture() {
    codes.load(market.tree().codeListPath());
    table.load(market.tree().quoteTablePath());
    table.forEachRow([this](const QuoteTableRow& row) {
      changes.push_back((row.last - row.previousClose) / row.previousClose * 100.0f);
    });
  }
};

TableFixture& fixture() {
  static TableFixture f;
  return f;
}

void BM_QuoteTableFillAndSort(benchmark::State& state) {
  TableFixture& f = fixture();
  const MarketQuoteSource source(f.table, f.codes, f.blocks, nullptr);
  QuoteTableModel model(&source);
  model.category = {kCategoryAllA};
  model.sortColumn = kColumnChangePercent;
  model.descending = true;
  model.setClient(kWindowClient);
  for (auto _ : state) {
    model.fill();
    model.update();
    benchmark::DoNotOptimize(model.idAt(0));
  }
  state.SetLabel(std::to_string(model.rowCount()) + " rows");
}

void BM_SortFloats(benchmark::State& state) {
  TableFixture& f = fixture();
  std::vector<float> values;
  for (auto _ : state) {
    values = f.changes;
    std::sort(values.begin(), values.end(), std::greater<float>());
    benchmark::DoNotOptimize(values.data());
  }
  state.SetLabel(std::to_string(values.size()) + " floats");
}

BENCHMARK(BM_QuoteTableFillAndSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
