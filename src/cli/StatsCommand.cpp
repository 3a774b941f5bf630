// ostrel-cli stats: the figures of a range of a stock's bars from a data directory, as the
// K-line chart's interval panel shows them.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "market/ClientDataTree.h"
#include "market/IntervalStats.h"
#include "market/MarketDataStore.h"
#include "market/MarketTime.h"
#include "platform/FileProblem.h"
#include "views/kline/StoreKLineProvider.h"

namespace ostrel::cli {
namespace {

// Dates are YYYYMMDD integers, so comparing them as numbers orders them by day.
struct StatsOptions {
  std::string dataDir;
  std::string stock;
  int from = 0;  // YYYYMMDD
  int to = 0;
  int period = static_cast<int>(KPeriod::Day);
  int adjust = static_cast<int>(AdjustMode::None);
};

// An exact match in the code list wins. The market-letter form is taken only when the code list
// has a name for the parsed id. Anything else gives 0.
StockId stockOf(CodeList& list, const std::string& text) {
  if (StockId id = list.idOfCode(text); id != 0) return id;
  if (auto id = parseStockCode(text); id && list.nameOf(*id).size() > 0) return *id;
  return 0;
}

// The whole path reads only from the data directory. Each failure prints one line to stderr and
// returns kUsageError or kFailed.
int runStats(const StatsOptions& options) {
  // Equal --from and --to values are accepted, and cover a single day.
  if (options.from > options.to) {
    std::fprintf(stderr, "stats: --from %d is after --to %d\n", options.from, options.to);
    return kUsageError;
  }
  const DataTree tree = options.dataDir.empty() ? clientDataTree() : DataTree(options.dataDir);
  MarketDataStore store(nullptr, tree);  // no quote server: what the directory holds
  if (!store.codeList().load(tree.codeListPath())) {
    std::fprintf(stderr, "stats: cannot read the code list %s: %s\n", tree.codeListPath().c_str(),
                 readProblem(tree.codeListPath(), "damaged or not a code list").c_str());
    return kFailed;
  }
  const StockId id = stockOf(store.codeList(), options.stock);
  if (id == 0 || !store.selectId(id)) {
    std::fprintf(stderr, "stats: \"%s\" is not in the code list %s\n", options.stock.c_str(), tree.codeListPath().c_str());
    return kFailed;
  }
  store.loadFinance();
  store.loadExRights();
  StoreKLineProvider provider(store);
  // The range search below assumes these bars come in ascending time.
  const std::vector<KBar> bars = provider.bars(static_cast<KPeriod>(options.period), static_cast<AdjustMode>(options.adjust));
  // firstAfter is the first bar on or after --from, and pastLast is the first bar after --to. For
  // example, with bar day keys 100, 200 and 300, from 210 and to 290 both searches stop at index
  // 2, which gives an empty range.
  auto firstAfter = std::find_if(bars.begin(), bars.end(), [&](const KBar& b) { return dateKey(b.time) >= options.from; });
  auto pastLast = std::find_if(firstAfter, bars.end(), [&](const KBar& b) { return dateKey(b.time) > options.to; });
  // The end index is inclusive (pastLast - 1), so an empty range passes a last index below the
  // first. The result is used only after the emptiness check below.
  const auto stats = intervalStats(bars, static_cast<int>(firstAfter - bars.begin()),
                                   static_cast<int>(pastLast - bars.begin()) - 1, provider.circulatingShares());
  if (firstAfter == pastLast || !stats) {
    std::fprintf(stderr, "stats: %s has no bars from %d to %d under %s\n", codeText(id).c_str(), options.from, options.to,
                 tree.root().c_str());
    return kFailed;
  }
  std::printf("%s %s\n", codeText(id).c_str(), provider.stockName().c_str());
  // Minute periods select a different set of output lines from intervalStatsLines.
  for (const std::string& line : intervalStatsLines(*stats, isMinutePeriod(options.period)))
    std::printf("%s\n", line.c_str());
  return 0;
}

void addStatsCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<StatsOptions>();
  CLI::App* stats = app.add_subcommand("stats", "print the figures of a range of a stock's bars");
  stats->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  stats->add_option("--stock", options->stock, "stock code, e.g. 600000 or SZ000001")->required();
  // The range only bounds the number: a value such as a month 13 still passes and simply matches
  // or misses bars.
  stats->add_option("--from", options->from, "first date, YYYYMMDD")->required()->check(CLI::Range(19000101, 29991231));
  stats->add_option("--to", options->to, "last date, YYYYMMDD")->required()->check(CLI::Range(19000101, 29991231));
  stats->add_option("--period", options->period, "1 5-minute ... 6 daily ... 10 yearly")->check(CLI::Range(1, 10));
  stats->add_option("--adjust", options->adjust, "1 none, 2 backward, 3 forward")->check(CLI::Range(1, 3));
  stats->callback([options, &exitCode] { exitCode = runStats(*options); });
}

}  // namespace

// Registration happens at static initialisation; the stored flag is never read.
[[maybe_unused]] const bool statsRegistered = registerCommand(&addStatsCommand);

}  // namespace ostrel::cli
