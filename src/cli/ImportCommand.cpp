// ostrel-cli import: CSV files of bars, ex-rights events, names and blocks into a data
// folder.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "market/ClientDataTree.h"
#include "market/import/ImportLayout.h"
#include "market/import/MarketImport.h"

namespace ostrel::cli {
namespace {

// An empty string leaves the matching ImportOptions field at its default; a non-empty one
// overrides it.
struct ImportCommandOptions {
  std::string dataDir;
  std::string market;
  std::string volumeUnit;
  std::string amountUnit;
  bool strict = false;
  bool dryRun = false;
  std::vector<std::string> files;
};

int runImport(const ImportCommandOptions& command) {
  ImportOptions options;
  options.dataDir = command.dataDir.empty() ? clientDataTree().root() : command.dataDir;
  // IsMember restricts these options to two values each, so any value other than the first named
  // one selects the second.
  if (!command.market.empty()) options.bareMarket = command.market == "sh" ? Market::SH : Market::SZ;
  if (!command.volumeUnit.empty()) options.volumeScale = command.volumeUnit == "shares" ? kSharesScale : kLotsScale;
  if (!command.amountUnit.empty()) options.amountScale = command.amountUnit == "yuan" ? kYuanScale : kThousandScale;
  options.strict = command.strict;
  options.dryRun = command.dryRun;
  // Notes go to stdout and everything else to stderr, with only failures prefixed. Each message is
  // flushed at once so that messages keep their order when both streams share a terminal.
  auto print = [](ImportMessageKind kind, const std::string& text) {
    std::FILE* stream = kind == ImportMessageKind::Note ? stdout : stderr;
    std::fprintf(stream, "%s%s\n", kind == ImportMessageKind::Failure ? "import: " : "", text.c_str());
    std::fflush(stream);
  };
  const ImportResult result = importMarketFiles(command.files, options, print);
  // The exit code is 1 when nothing could be written. It is 2 when --strict refused the import, or
  // when rows were skipped in a dry run or a write. Otherwise it is 0.
  switch (result.outcome) {
    case ImportOutcome::Failed:
      std::fprintf(stderr, "import: nothing written to %s\n", options.dataDir.c_str());
      return 1;
    case ImportOutcome::Refused:
      // The summary still goes to stdout on refusal, so the bad-row counts are visible even though
      // nothing was written.
      std::printf("%s\n", importSummary(result).c_str());
      std::fprintf(stderr, "import: nothing written to %s (--strict and %zu bad rows)\n", options.dataDir.c_str(),
                   result.counts.skippedRows);
      return 2;
    case ImportOutcome::Checked:
    case ImportOutcome::Written:
      std::printf("%s\n", importSummary(result).c_str());
      // A dry run (Checked) and a real import (Written) report alike; skipped rows make the result
      // 2 in both cases.
      return result.counts.skippedRows > 0 ? 2 : 0;
  }
  // This line is reached only for an outcome value outside the four handled cases.
  return 1;
}

void addImportCommand(CLI::App& app, int& exitCode) {
  // The options live behind a shared_ptr because CLI11 fills them by reference and the callback
  // reads them after this function returns.
  auto options = std::make_shared<ImportCommandOptions>();
  CLI::App* import = app.add_subcommand(
      "import", "CSV files (daily or intraday bars, ex-rights events, names, blocks) into a data folder");
  import->add_option("--data-dir", options->dataDir, "data folder to import into (default: the client's own)");
  import->add_option("--market", options->market, "market of bare six-digit codes (default: 6 and 9 sh, else sz)")
      ->check(CLI::IsMember({"sh", "sz"}));
  import->add_option("--volume-unit", options->volumeUnit, "unit of the volume column, over the file's layout")
      ->check(CLI::IsMember({"shares", "lots"}));
  import->add_option("--amount-unit", options->amountUnit, "unit of the amount column, over the file's layout")
      ->check(CLI::IsMember({"yuan", "thousand"}));
  import->add_flag("--strict", options->strict, "write nothing when any row is bad");
  import->add_flag("--dry-run", options->dryRun, "check and report without writing");
  import->add_option("files", options->files, "CSV files, - for standard input")->required();
  import->callback([options, &exitCode] { exitCode = runImport(*options);
});
}  // namespace

// Registration runs during static initialisation; the bool only forces the call.
[[maybe_unused]] const bool registered = registerCommand(&addImportCommand);

}  // namespace ostrel::cli
}  // namespace ostrel::cli
