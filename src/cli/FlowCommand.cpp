// ostrel-cli flow: today's capital-flow series of a stock from its tick file, as CSV: the
// capital series (one row per completed minute, yuan), or with --big the big-trade series
// (lots), --counts the trade counts, --orders the order-size statistics.
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "market/CapitalFlow.h"
#include "market/CodeList.h"
#include "market/DataTree.h"
#include "market/TickSeries.h"
#include "platform/FileProblem.h"

namespace ostrel::cli {
namespace {

struct FlowOptions {
  std::string dataDir;
  std::string stock;
  bool big = false;
  bool counts = false;
  bool orders = false;
};

// Writes one CSV row per slot: the slot index, then every float of that slot's entry in stored
// order, each rounded to a whole yuan by %.0f; the header names twelve value columns after the
// slot.
void printCapital(const CapitalSeries& series) {
  std::printf("slot,in,out,net,small_in,small_out,small_net,medium_in,medium_out,medium_net,large_in,large_out,large_net\n");
  for (std::size_t slot = 0; slot < series.size(); ++slot) {
    std::printf("%zu", slot);
    for (float v : series[slot]) std::printf(",%.0f", static_cast<double>(v));
    std::printf("\n");
  }
}

int runFlow(const FlowOptions& options) {
  // The bools add up as 0 or 1 each, so the sum is above 1 exactly when two or more flags are
  // given; for example, --big --orders gives 2 and is a usage error.
  if (options.big + options.counts + options.orders > 1) {
    std::fprintf(stderr, "flow: --big, --counts and --orders exclude each other\n");
    return kUsageError;
  }
  const DataTree tree(options.dataDir);
  CodeList list;
  if (!list.load(tree.codeListPath())) {
    std::fprintf(stderr, "flow: cannot read the code list %s: %s\n", tree.codeListPath().c_str(),
                 readProblem(tree.codeListPath(), "damaged or not a code list").c_str());
    return kFailed;
  }
  // When idOfCode yields 0, the text is parsed as a stock code instead. That code is accepted only
  // if the code list has a non-empty name for it, so an unlisted code still fails below.
  StockId id = list.idOfCode(options.stock);
  if (id == 0)
    if (auto parsed = parseStockCode(options.stock); parsed && !list.nameOf(*parsed).empty()) id = *parsed;
  if (id == 0) {
    std::fprintf(stderr, "flow: \"%s\" is not in the code list %s\n", options.stock.c_str(),
                 tree.codeListPath().c_str());
    return kFailed;
  }
  // The id is given both to the series and to load, so the file is read for the same stock the
  // series was built for.
  TickSeries series(id);
  if (!series.load(tree.tickFile(id), id)) {
    // The path is rebuilt here only for the message, so that readProblem can report why that file
    // could not be read.
    const std::string ticks = tree.tickFile(id);
    std::fprintf(stderr, "flow: cannot read today's ticks of %s from %s: %s\n", options.stock.c_str(), ticks.c_str(),
                 readProblem(ticks, "damaged or not a tick file").c_str());
    return kFailed;
  }
  // One copy of the day's ticks feeds whichever builder the flags choose; with no flag, the
  // capital series is built.
  const std::vector<TickRecord> ticks = series.ticks();
  if (options.big) {
    std::printf("slot,buy,sell\n");
    // Buy and sell are printed rounded to whole lots, one row per slot of the big-trade series.
    BigTradeSeries big = buildBigTradeSeries(ticks);
    for (std::size_t slot = 0; slot < big.size(); ++slot)
      std::printf("%zu,%.0f,%.0f\n", slot, static_cast<double>(big[slot].buy), static_cast<double>(big[slot].sell));
  } else if (options.counts) {
    std::printf("slot,trades\n");
    TradeCountSeries counts = buildTradeCountSeries(ticks);
    for (std::size_t slot = 0; slot < counts.size(); ++slot) std::printf("%zu,%d\n", slot, counts[slot]);
  } else if (options.orders) {
    std::printf("side,class,volume,amount\n");
    OrderSizeStats stats = buildOrderSizeStats(ticks);
    // The buy side's rows for every order class come first, then the sell side's, so the output
    // always has 2 × kOrderClasses rows.
    for (TradeSide side : {kBuySide, kSellSide})
      for (int c = 0; c < kOrderClasses; ++c)
        std::printf("%s,%s,%.0f,%.0f\n", side == kBuySide ? "buy" : "sell", orderClassName(static_cast<OrderClass>(c)),
                    static_cast<double>(stats.sides[side][c].volume), static_cast<double>(stats.sides[side][c].amount));
  } else {
    printCapital(buildCapitalSeries(ticks));
  }
  // Success does not depend on the series being non-empty: a file with no completed minute prints
  // only the header.
  return 0;
}

void addFlowCommand(CLI::App& app, int& exitCode) {
  // The options are held by a shared_ptr because CLI11 writes parsed values into these fields by
  // reference, and the callback reads them after addFlowCommand has returned.
  auto options = std::make_shared<FlowOptions>();
  CLI::App* flow = app.add_subcommand("flow", "today's capital-flow series of a stock, CSV");
  flow->add_option("--data-dir", options->dataDir, "data directory")->required();
  flow->add_option("--stock", options->stock, "stock code, e.g. 600000 or SZ000001")->required();
  flow->add_flag("--big", options->big, "the big-trade series (slot,buy,sell in lots)");
  flow->add_flag("--counts", options->counts, "the trade counts (slot,trades)");
  flow->add_flag("--orders", options->orders, "the order-size statistics (side,class,volume,amount)");
  // The callback runs after parsing and stores the result through the captured reference, so the
  // caller's exitCode must outlive the parse.
  flow->callback([options, &exitCode] { exitCode = runFlow(*options); });
}

}  // namespace

// Registration happens during static initialisation; the bool exists only to force that call.
[[maybe_unused]] const bool flowRegistered = registerCommand(&addFlowCommand);

}  // namespace ostrel::cli
