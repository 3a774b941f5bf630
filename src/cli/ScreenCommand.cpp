// ostrel-cli screen: runs one formula over every stock of a data directory on all cores and
// lists the stocks whose line gives a signal on one of the last bars, newest first.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "formula/FormulaKeyFile.h"
#include "formula/FormulaLibrary.h"
#include "formula/ScreenMarket.h"
#include "formula/StockScreen.h"
#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/MarketTime.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "platform/TextCodec.h"

namespace ostrel::cli {
namespace {

// name and text are the two ways to give the formula, and exactly one must be set. within is at
// least 1. threads of 0 is passed on as it stands. formulaKeyFile is optional.
struct ScreenOptions {
  std::string dataDir;
  std::string name;
  std::string text;
  std::string line;
  int within = 1;
  int period = static_cast<int>(KPeriod::Day);
  int adjust = static_cast<int>(AdjustMode::None);
  unsigned threads = 0;
  std::string formulaKeyFile;
};

// Reads the stored set fresh from the tree's formula path and looks the name up in the process's
// formula library. Both a failed load and a missing library take the same "could not be read"
// path. On success the definition is copied into out.
bool storedDefinition(const DataTree& tree, const std::string& name, FormulaDefinition& out) {
  StoredFormulaSet stored(tree.formulaPath());
  FormulaLibrary* library = formulaLibrary();
  if (!stored.load() || library == nullptr) {
    std::fprintf(stderr, "screen: the formula set %s could not be read: %s\n", tree.formulaPath().c_str(),
                 readProblem(tree.formulaPath(), "damaged, or enciphered with another key").c_str());
    return false;
  }
  // The hold is alive across both the lookup and the copy at the end, so out is filled before it
  // is released.
  FormulaLibraryHold hold(*library);
  // Library names are UTF-16, so the UTF-8 command-line name is converted before the lookup.
  const FormulaDefinition* definition = library->findByName(utf8ToUtf16(name));
  if (definition == nullptr) {
    std::fprintf(stderr, "screen: no formula named \"%s\" in %s\n", name.c_str(), tree.formulaPath().c_str());
    return false;
  }
  out = *definition;
  return true;
}

// Minute periods print YYYYMMDDHHMM and every other period prints YYYYMMDD. tm_year counts from
// 1900 and tm_mon from 0, hence the offsets. 32 bytes hold either form.
std::string dateText(std::int32_t time, int period) {
  const std::tm t = marketTime(time);
  char text[32];
  if (isMinutePeriod(period))
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
  else
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

int runScreen(const ScreenOptions& options) {
  // The key file is loaded before any formula set is read. A stored set enciphered with another
  // key fails later, at storedDefinition.
  if (std::string error; !options.formulaKeyFile.empty() && !loadFormulaKeyFile(options.formulaKeyFile, error)) {
    std::fprintf(stderr, "screen: %s\n", error.c_str());
    return kFailed;
  }
  // An empty --data-dir means the client's own tree.
  const DataTree tree = options.dataDir.empty() ? clientDataTree() : DataTree(options.dataDir);
  ScreenRequest request;
  if (!options.name.empty()) {
    if (!storedDefinition(tree, options.name, request.formula)) return kFailed;
  } else {
    // A text given on the command line becomes a one-off formula with id 1 and the name TEXT.
    request.formula.id = 1;
    request.formula.name = request.formula.displayName = u"TEXT";
    request.formula.text = utf8ToUtf16(options.text);
  }
  request.line = options.line;
  request.within = options.within;
  request.threads = options.threads;

  // The market is loaded only after the formula is settled, so an unknown formula name fails
  // before any stock is read.
  ScreenMarket market(tree);
  if (std::string error; !market.load(&error)) {
    std::fprintf(stderr, "screen: %s\n", error.c_str());
    return kFailed;
  }
  // The source supplies each stock's bars for the chosen period and adjustment.
  const ScreenResult result =
      screenStocks(market.stocks(), request, market.source(options.period, static_cast<AdjustMode>(options.adjust)));
  if (!result.ok) {
    std::fprintf(stderr, "screen: %s\n", result.error.c_str());
    return kFailed;
  }
  // Only the CSV goes to stdout; errors and the closing count go to stderr, so stdout can be piped
  // straight into a CSV reader. Names are converted from GBK, and values are printed with %g.
  std::puts("code,name,date,value");
  for (const ScreenHit& hit : result.hits) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", hit.value);
    std::printf("%s,%s,%s,%s\n", codeText(hit.id).c_str(), gbkToUtf8(hit.name).c_str(),
                dateText(hit.time, options.period).c_str(), value);
  }
  // The screened count can be lower than the number of stocks in the market; both figures are
  // printed.
  std::fprintf(stderr, "screen: %zu of %zu stocks screened, %zu listed\n", result.screened, market.stocks().size(),
               result.hits.size());
  return 0;
}

void addScreenCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ScreenOptions>();
  CLI::App* screen = app.add_subcommand("screen", "run a formula over every stock of the data directory, CSV of the signals");
  screen->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  auto* name = screen->add_option("--name", options->name, "a formula of the stored formula set");
  auto* text = screen->add_option("--text", options->text, "a formula text");
  // excludes only forbids giving both options. The case where neither is given is caught in the
  // callback.
  name->excludes(text);
  screen->add_option("--line", options->line, "the drawn line to test, by name or #k (default: the first drawn line)");
  screen->add_option("--within", options->within, "a signal on one of the last N bars (default 1)")->check(CLI::PositiveNumber);
  screen->add_option("--period", options->period, "1 five-minute .. 6 daily .. 10 yearly")->check(CLI::Range(1, 10));
  screen->add_option("--adjust", options->adjust, "1 none, 2 backward, 3 forward")->check(CLI::Range(1, 3));
  screen->add_option("--threads", options->threads, "threads to use (default: every core)");
  screen->add_option(kFormulaKeyFileOption, options->formulaKeyFile, kFormulaKeyFileHelp);
  screen->callback([options, name, text, &exitCode] {
    if (name->count() == 0 && text->count() == 0) {
      std::fprintf(stderr, "screen: give --name or --text\n");
      exitCode = kUsageError;
      return;
    }
    exitCode = runScreen(*options);
    // Process objects are torn down only after runScreen has run, whether it succeeded or failed.
    // The usage-error return above skips this teardown.
    destroyProcessObjects();
  });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addScreenCommand);

}  // namespace ostrel::cli
