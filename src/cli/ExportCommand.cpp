// ostrel-cli export: a stock's stored bars as the CSV that import reads, or its stored day of
// ticks as the snapshot rows that the live feed takes.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "market/BarSeries.h"
#include "market/ClientDataTree.h"
#include "market/SessionQuote.h"
#include "market/import/CsvExport.h"
#include "market/import/FeedRow.h"
#include "market/import/StockCodeForm.h"

namespace ostrel::cli {
namespace {

// period defaults to the daily period; with ticks set, period is ignored.
struct ExportOptions {
  std::string dataDir;
  std::string stock;
  int period = 6;
  bool ticks = false;
};

constexpr int kFiveMinutePeriod = 1;
constexpr int kDailyPeriod = 6;

// The quote as it stood after each report of the stored day, the last one the day's own
// closing snapshot with its whole order book.
std::string feedRowsOf(const TickFile& day) {
  std::string out = feedCsvHeader();
  // The quote starts from the stored snapshot and takes the ticks in order, so each row holds
  // every tick up to that one.
  SessionQuote quote(day.snapshot);
  for (const TickRecord& tick : day.ticks) {
    quote.take(tick);
    // Comparing addresses picks only the true last tick even when several ticks share its time,
    // and only that tick is replaced by the full snapshot.
    const bool closing = &tick == &day.ticks.back() && day.snapshot.time == tick.time;
    appendFeedRow(out, closing ? day.snapshot : quote.snapshot(tick.time));
  }
  // When there are no ticks, or the last one is not at the snapshot's time, the snapshot is added
  // as an extra row, so the output always ends with it.
  if (day.ticks.empty() || day.snapshot.time != day.ticks.back().time) appendFeedRow(out, day.snapshot);
  return out;
}

// Fails when any byte is left unwritten or the flush fails, as on a closed pipe.
bool writeOut(const std::string& out) {
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
}

int runExport(const ExportOptions& options) {
  const auto id = parseImportCode(options.stock);
  if (!id) {
    std::fprintf(stderr, "export: \"%s\" is not a stock code (600000, sh600000, sh.600000 or 600000.SH)\n",
                 options.stock.c_str());
    return 2;
  }
  // An empty --data-dir falls back to the client's own data tree.
  const DataTree tree = options.dataDir.empty() ? clientDataTree() : DataTree(options.dataDir);
  if (options.ticks) {
    const std::string path = tree.tickFile(*id);
    TickFile day;
    switch (readTickFile(path, day)) {
      case FileState::Missing: std::fprintf(stderr, "export: no ticks at %s\n", path.c_str()); return 1;
      case FileState::Damaged: std::fprintf(stderr, "export: %s is damaged\n", path.c_str()); return 1;
      case FileState::Read: break;
    }
    return writeOut(feedRowsOf(day)) ? 0 : 1;
  }
  // Any period but 1 means daily bars; the option check only admits 1 or 6.
  const SeriesKind kind = options.period == kFiveMinutePeriod ? SeriesKind::Min5 : SeriesKind::Day;
  const std::string path = kind == SeriesKind::Day ? tree.dayFile(*id) : tree.min5File(*id);
  BarSeries series(kind, *id);
  if (!series.load(path, *id)) {
    std::fprintf(stderr, "export: no bars at %s\n", path.c_str());
    return 1;
  }
  std::string out = barCsvHeader(kind);
  for (const KBar& bar : series.bars()) appendBarCsv(out, *id, kind, bar);
  return writeOut(out) ? 0 : 1;
}

void addExportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* exporter = app.add_subcommand("export", "a stock's stored bars as the CSV that import reads");
  exporter->add_option("--data-dir", options->dataDir, "data folder (default: the client's own)");
  exporter->add_option("--stock", options->stock, "stock code, e.g. 600000 or sz000001")->required();
  exporter->add_option("--period", options->period, "1 five-minute bars, 6 daily bars")
      ->check(CLI::IsMember({kFiveMinutePeriod, kDailyPeriod}));
  exporter->add_flag("--ticks", options->ticks, "the stored day of ticks as the live feed's snapshot rows");
  exporter->callback([options, &exitCode] { exitCode = runExport(*options); });
}

[[maybe_unused]] const bool registered = registerCommand(&addExportCommand);

}  // namespace
}  // namespace ostrel::cli
