// ostrel-cli quote: the rows of a quote-table category as the table shows them, as CSV;
// with --port the quote-table snapshot is downloaded (and stored) first.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/CsvField.h"
#include "market/DataTree.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "platform/SessionValues.h"
#include "views/table/QuoteTableModel.h"

namespace ostrel::cli {
namespace {

// A block of 0 means no block, and a port of 0 means the table is read from disk without
// downloading.
struct QuoteOptions {
  std::string dataDir;
  int category = kCategoryShanghaiA;
  std::int32_t block = 0;
  std::string sort;
  bool ascending = false;
  std::string host = defaults::kQuoteServerHost;
  int port = 0;
};

// A column by its number or its header text; -1 when neither.
int columnOf(const std::string& text) {
  // Columns are tried from kColumnMark upward, matching either the number's text or the header;
  // the first match wins, so "3" always means column 3.
  for (int c = kColumnMark; c < kQuoteColumnCount; ++c)
    if (text == std::to_string(c) || text == quoteColumn(c).header) return c;
  return -1;
}

// One synchronous exchange for the whole snapshot, stored like the client's refresh; why
// it failed, or "" when it did not.
std::string downloadSnapshot(QuoteTable& table, const QuoteOptions& options, const DataTree& tree) {
  // Host and port are set process-wide before the service instance is used.
  setQuoteServerHost(options.host);
  setQuoteServerPort(static_cast<std::uint16_t>(options.port));
  ByteBuffer reply;
  // The request window runs from the loaded table's lastTime to the service time plus
  // kFutureMargin.
  const bool ok = QuoteService::instance()->request(
      REQ_QUOTE_TABLE, 0, static_cast<std::uint32_t>(table.lastTime()),
      static_cast<std::uint32_t>(serviceNow() + QuoteTable::kFutureMargin), reply);
  // The service is destroyed right after the single request, whether or not that request
  // succeeded.
  QuoteService::destroy();
  if (!ok) return "no reply (nothing listens there, or the connection failed)";
  if (!table.feed(0, &reply)) return "the reply is not a quote table";
  // The fed table is saved to the same path it was loaded from, like the client's refresh.
  if (!table.save(tree.quoteTablePath())) return "cannot write " + tree.quoteTablePath();
  return "";
}

int runQuote(const QuoteOptions& options) {
  int sortColumn = kFixedOrder;
  // sortColumn is reassigned inside the condition only when --sort is given; otherwise it stays
  // kFixedOrder, the category's own order.
  if (!options.sort.empty() && (sortColumn = columnOf(options.sort)) < 0) {
    std::fprintf(stderr, "quote: \"%s\" is not a column (0 to 12 or a header such as 涨幅％)\n", options.sort.c_str());
    return kUsageError;
  }
  const DataTree tree(options.dataDir);
  CodeList codes(nullptr);
  if (!codes.load(tree.codeListPath())) {
    std::fprintf(stderr, "quote: cannot read the code list %s: %s\n", tree.codeListPath().c_str(),
                 readProblem(tree.codeListPath(), "damaged or not a code list").c_str());
    return kFailed;
  }
  QuoteTable table;
  // The load result is not checked, so a missing table still allows a download or an output of the
  // header alone.
  table.load(tree.quoteTablePath());
  // Without a port, the problem text is empty and no download happens.
  if (const std::string problem = options.port > 0 ? downloadSnapshot(table, options, tree) : ""; !problem.empty()) {
    std::fprintf(stderr, "quote: the quote table could not be downloaded from %s:%d: %s\n", options.host.c_str(),
                 options.port, problem.c_str());
    return kFailed;
  }
  BlockManager blocks;
  blocks.load(tree.blocksPath());
  const UserStockList users(tree.userStocksPath());
  const MarketQuoteSource source(table, codes, blocks, &users);

  QuoteTableModel model(&source);
  // A non-zero block overrides --category.
  model.category = options.block != 0 ? QuoteCategory{kCategoryBlock, options.block} : QuoteCategory{options.category};
  model.sortColumn = sortColumn;
  // Sorting is descending unless --ascending is given.
  model.descending = !options.ascending;
  model.fill();

  std::string line;
  // Output starts at kColumnCode, so the mark column is never printed, though columnOf accepts it
  // for sorting.
  for (int c = kColumnCode; c < kQuoteColumnCount; ++c) line += std::string(c > kColumnCode ? "," : "") + quoteColumn(c).header;
  std::puts(line.c_str());
  for (int row = 0; row < model.rowCount(); ++row) {
    const QuoteCells& cells = model.cellsOf(row);
    line.clear();
    // Each cell's text goes through csvField so that commas or quotes inside a cell keep the
    // columns aligned.
    for (int c = kColumnCode; c < kQuoteColumnCount; ++c) line += (c > kColumnCode ? "," : "") + csvField(cells[c].text);
    std::puts(line.c_str());
  }
  // Process objects are torn down only on this path; the earlier returns skip it.
  destroyProcessObjects();
  return 0;
}

void addQuoteCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<QuoteOptions>();
  CLI::App* quote = app.add_subcommand("quote", "the quote table's rows of a category as CSV");
  quote->add_option("--data-dir", options->dataDir, "data directory")->required();
  quote->add_option("--category", options->category,
                    "0 上证A股, 1 深证A股, 2 上证指数, 3 深证指数, 4 深中小, 5 深创业, 6 沪深A股, 7 自选股")
      ->check(CLI::Range(kCategoryShanghaiA, kCategoryUser));
  quote->add_option("--block", options->block, "a sector block's id, shown instead of the category");
  quote->add_option("--sort", options->sort, "column number (1 to 12) or header; default the category's order");
  quote->add_flag("--ascending", options->ascending, "sort ascending (default descending)");
  quote->add_option("--host", options->host, "quote server IPv4 address for --port");
  quote->add_option("--port", options->port, "download the quote table from this quote-server port first")
      ->check(CLI::Range(1, 65535));
  quote->callback([options, &exitCode] { exitCode = runQuote(*options); });
}

[[maybe_unused]] const bool registered = registerCommand(&addQuoteCommand);

}  // namespace
}  // namespace ostrel::cli
