// Importing a CSV file of daily bars (the tushare layout, one stock after another or one
// day after another) measured beside a plain parse of the same file: std::getline,
// splitting at commas and std::stod of every number, which stores nothing.
//
// By default 1 year of 1000 stocks (~244 000 rows); --full makes it 10 years of 5000
// stocks (~12.2 million rows, about 800 MB of text in the temporary folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "market/MarketTime.h"
#include "market/import/MarketImport.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

int years = 1;
int stocks = 1000;
constexpr int kTradingDaysPerYear = 244;

std::string codeOf(int stock) {
  char code[16];
  std::snprintf(code, sizeof code, stock % 2 ? "%06d.SH" : "%06d.SZ", stock % 2 ? 600000 + stock : stock + 1);
  return code;
}

// Weekdays from 2010 on, as YYYYMMDD.
std::vector<std::string> tradingDays() {
  std::vector<std::string> days;
  for (std::int64_t t = marketMidnight(2010, 1, 4); static_cast<int>(days.size()) < years * kTradingDaysPerYear;
       t += 86400) {
    const std::tm tm = marketTime(t);
    if (tm.tm_wday == 0 || tm.tm_wday == 6) continue;
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    days.push_back(text);
  }
  return days;
}

class BenchFiles {
 public:
  BenchFiles() {
    root_ = fs::temp_directory_path() / ("ostrel-import-bench-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const auto days = tradingDays();
    write(byStock(), days, true);
    write(byDay(), days, false);
  }
  ~BenchFiles() { fs::remove_all(root_); }
  std::string byStock() const { return (root_ / "by-stock.csv").string(); }
  std::string byDay() const { return (root_ / "by-day.csv").string(); }
  std::string folder() const { return (root_ / "data").string(); }
  std::size_t rows() const { return static_cast<std::size_t>(years) * kTradingDaysPerYear * stocks; }

 private:
  static void write(const std::string& path, const std::vector<std::string>& days, bool stockMajor) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    std::fputs("ts_code,trade_date,open,high,low,close,pre_close,change,pct_chg,vol,amount\n", out);
    const std::size_t outer = stockMajor ? static_cast<std::size_t>(stocks) : days.size();
    const std::size_t inner = stockMajor ? days.size() : static_cast<std::size_t>(stocks);
    for (std::size_t a = 0; a < outer; ++a) {
      for (std::size_t b = 0; b < inner; ++b) {
        const std::size_t stock = stockMajor ? a : b, day = stockMajor ? b : a;
        const double close = 10 + static_cast<double>((stock * 7 + day * 13) % 500) / 100;
        std::fprintf(out, "%s,%s,%.2f,%.2f,%.2f,%.2f,%.2f,0.05,0.5,%zu.0,%.3f\n",
                     codeOf(static_cast<int>(stock)).c_str(), days[day].c_str(), close - 0.05, close + 0.1, close - 0.1,
                     close, close - 0.05, 1000 + day % 977, (1000 + day % 977) * close / 10);
      }
    }
    std::fclose(out);
  }

  fs::path root_;
};

BenchFiles& files() {
  static BenchFiles instance;
  return instance;
}

void plainParse(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(files().byStock());
    std::string line;
    std::getline(in, line);
    double sum = 0;
    while (std::getline(in, line)) {
      std::size_t start = 0;
      for (int field = 0;; ++field) {
        const std::size_t comma = line.find(',', start);
        if (field >= 2) sum += std::stod(line.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files().rows()));
}
BENCHMARK(plainParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and checking every row as the import does, writing nothing.
void importDryRun(benchmark::State& state) {
  ImportOptions options;
  options.dataDir = files().folder();
  options.dryRun = true;
  for (auto _ : state) {
    const ImportResult result =
        importMarketFiles({files().byStock()}, options, [](ImportMessageKind, const std::string&) {});
    if (result.counts.bars != files().rows()) state.SkipWithError("not every row was read");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files().rows()));
}
BENCHMARK(importDryRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import into an empty folder: argument 0 takes the file ordered by stock, 1 the
// one ordered by day (every batch then touches every stock).
void importIntoEmptyFolder(benchmark::State& state) {
  ImportOptions options;
  options.dataDir = files().folder();
  const std::string file = state.range(0) == 0 ? files().byStock() : files().byDay();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(options.dataDir);
    state.ResumeTiming();
    const ImportResult result = importMarketFiles({file}, options, [](ImportMessageKind, const std::string&) {});
    if (result.outcome != ImportOutcome::Written) state.SkipWithError("the import failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files().rows()));
}
BENCHMARK(importIntoEmptyFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") != 0) continue;
    ostrel::years = 10;
    ostrel::stocks = 5000;
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
