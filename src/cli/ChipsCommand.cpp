// ostrel-cli chips: the chip distribution of a stock from a data directory, as one JSON
// object, computed as the chip panels of the K-line view compute it.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/StoredFormulaSet.h"
#include "market/Chips.h"
#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"
#include "views/kline/StoreKLineProvider.h"

namespace ostrel::cli {
namespace {

// The K-line view whose price scale gives the default bucket width: the size that
// ostrel-cli render paints by default.
constexpr Rect kDefaultChartClient{0, 0, 1200, 700};
constexpr double kStepOfRange = 0.003;

// An end of -1 means the last bar. A recent value above 0 switches to computeRecentChips, which
// ignores back and the share count.
struct ChipsOptions {
  std::string dataDir;
  std::string stock;
  int period = static_cast<int>(KPeriod::Day);
  int adjust = static_cast<int>(AdjustMode::None);
  int end = -1;
  int back = 0;
  double step = 0;  // 0: as the chip panel of the default K-line view
  int recent = 0;   // > 0: the fixed window of that many bars
};

// The text is first looked up as a code in the list. Failing that, it is parsed as a stock code
// and accepted only when the list has a name for it. 0 means the stock is not known.
StockId stockOf(CodeList& list, const std::string& text) {
  if (StockId id = list.idOfCode(text); id != 0) return id;
  if (auto id = parseStockCode(text); id && list.nameOf(*id).size() > 0) return *id;
  return 0;
}

// The bucket width of the "本" panel: 0.3 % of the main chart's price range, over the
// newest bars of a K-line view of the default size with its main formula.
double defaultStep(StoreKLineProvider& provider) {
  // A throwaway K-line view is built only to read the price scale it lays out at the default size;
  // an unusable scale yields 0.
  FormulaEngine engine;
  KLineServices services;
  services.data = &provider;
  services.engine = &engine;
  services.library = formulaLibrary();
  KLineView view(services, nullptr);  // no configuration path: nothing is written
  view.resize(kDefaultChartClient);
  const PriceScale& scale = view.model().scale();
  return scale.usable() ? (scale.upper - scale.lower) * kStepOfRange : 0.0;
}

// Non-finite values become null, since JSON has no literal for NaN or infinity; %.10g keeps up to
// ten significant digits.
std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Gives the triple [low, high, concentration], or null when costRange finds no range.
std::string rangeJson(const std::optional<CostRange>& range) {
  if (!range) return "null";
  return "[" + number(range->low) + ", " + number(range->high) + ", " + number(range->concentration) + "]";
}

int runChips(const ChipsOptions& options) {
  // An empty --data-dir falls back to the client's own data tree.
  const DataTree tree = options.dataDir.empty() ? clientDataTree() : DataTree(options.dataDir);
  MarketDataStore store(nullptr, tree);  // no quote server: what the directory holds
  if (!store.codeList().load(tree.codeListPath())) {
    std::fprintf(stderr, "chips: cannot read the code list %s: %s\n", tree.codeListPath().c_str(),
                 readProblem(tree.codeListPath(), "damaged or not a code list").c_str());
    return kFailed;
  }
  const StockId id = stockOf(store.codeList(), options.stock);
  // Both an unknown code and a stock the store cannot select are reported as absent from the code
  // list.
  if (id == 0 || !store.selectId(id)) {
    std::fprintf(stderr, "chips: \"%s\" is not in the code list %s\n", options.stock.c_str(),
                 tree.codeListPath().c_str());
    return kFailed;
  }
  store.loadFinance();
  store.loadExRights();
  store.setFormulaSet(std::make_unique<StoredFormulaSet>(tree.formulaPath()));
  // The formulas are loaded here because defaultStep's view lays out its price scale with its main
  // formula.
  store.loadFormulas();
  // The requested period and adjustment go into the process-wide chart settings, and the bars are
  // then read back through those settings.
  ChartSettings& settings = *ChartSettings::instance();
  settings.setPeriod(static_cast<KPeriod>(options.period));
  settings.setAdjustMode(static_cast<AdjustMode>(options.adjust));
  StoreKLineProvider provider(store);
  const std::vector<KBar> bars = provider.bars(settings.period(), settings.adjustMode());
  if (bars.empty()) {
    std::fprintf(stderr, "chips: %s has no bars of period %d under %s\n", codeText(id).c_str(), options.period,
                 tree.root().c_str());
    return kFailed;
  }

  // An explicit --step always wins; the view is only built when none was given.
  const double step = options.step > 0 ? options.step : defaultStep(provider);
  const double shares = chipShares(provider.circulatingShares());
  std::optional<ChipDistribution> chips = options.recent > 0
                                              ? computeRecentChips(bars, options.end, options.recent, step)
                                              : computeChips(bars, options.end, options.back, shares, step);
  if (!chips) {
    std::fprintf(stderr, "chips: no distribution (%zu bars, end %d, back %d, step %g)\n", bars.size(), options.end,
                 options.back, step);
    return kFailed;
  }
  const ChipBuckets& buckets = chips->buckets;
  // The end bar's close is the price at which profitRatio splits the buckets into profit and loss.
  const double close = bars[static_cast<std::size_t>(chips->endIndex)].close;
  std::string json = "{\"start\": " + std::to_string(chips->startIndex) + ", \"end\": " + std::to_string(chips->endIndex) +
                     ", \"step\": " + number(step) + ", \"total_volume\": " + number(chips->totalVolume) +
                     ", \"min_volume\": " + number(chips->minVolume) + ", \"max_volume\": " + number(chips->maxVolume) +
                     ", \"hold_ratio\": " + number(chips->holdRatio) + ", \"remain_ratio\": " + number(chips->remainRatio) +
                     ", \"profit_ratio\": " + number(profitRatio(buckets, close)) +
                     ", \"average_cost\": " + number(averageCost(buckets)) +
                     ", \"range90\": " + rangeJson(costRange(buckets, 0.9)) + ", \"range70\": " + rangeJson(costRange(buckets, 0.7)) +
                     ", \"buckets\": [";
  // prices and volumes are parallel arrays. std::to_string prints them in fixed six-decimal form,
  // unlike number() above.
  for (std::size_t k = 0; k < buckets.prices.size(); ++k) {
    if (k > 0) json += ", ";
    json += "[" + std::to_string(buckets.prices[k]) + ", " + std::to_string(buckets.volumes[k]) + "]";
  }
  json += "]}\n";
  std::fputs(json.c_str(), stdout);
  return 0;
}

void addChipsCommand(CLI::App& app, int& exitCode) {
  // The options live in a shared_ptr because CLI11 fills them during parsing and the callback
  // reads them after this function has returned.
  auto options = std::make_shared<ChipsOptions>();
  CLI::App* chips = app.add_subcommand("chips", "print the chip distribution of a stock as JSON");
  chips->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  chips->add_option("--stock", options->stock, "stock code, e.g. 600000 or SZ000001")->required();
  chips->add_option("--period", options->period, "1 5-minute ... 6 daily ... 10 yearly")->check(CLI::Range(1, 10));
  chips->add_option("--adjust", options->adjust, "1 none, 2 backward, 3 forward")->check(CLI::Range(1, 3));
  chips->add_option("--end", options->end, "end bar index (-1: the last bar)")->check(CLI::Range(-1, 1 << 30));
  chips->add_option("--back", options->back, "bars before the end bar, as the cost layers use")->check(CLI::NonNegativeNumber);
  chips->add_option("--step", options->step,
                    "bucket width in yuan (default: 0.3 % of the price range of the default K-line view)")
      ->check(CLI::PositiveNumber);
  chips->add_option("--recent", options->recent, "the fixed window of the last N bars instead")->check(CLI::PositiveNumber);
  chips->callback([options, &exitCode] {
    exitCode = runChips(*options);
    // Process-wide objects such as the chart settings are torn down once the command has finished.
    destroyProcessObjects();
  });
}

}  // namespace

// Registration runs during static initialisation, before main parses the command line.
[[maybe_unused]] const bool chipsRegistered = registerCommand(&addChipsCommand);

}  // namespace ostrel::cli
