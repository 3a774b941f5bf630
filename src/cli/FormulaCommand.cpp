// ostrel-cli formula: evaluates an indicator formula over a stock's stored bars and prints
// every drawn line as CSV.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/CsvField.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaKeyFile.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaWarnings.h"
#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "market/StockCache.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "platform/TextCodec.h"

namespace ostrel::cli {
namespace {

// A series holds at most this many bars; longer histories are cut to their newest bars.
constexpr std::size_t kMaxBars = 65535;

// Period and adjust are stored as ints so that CLI11's Range checks can bound them. They are cast
// back to KPeriod and AdjustMode values when used.
struct FormulaOptions {
  std::string dataDir;
  std::string stock;
  int period = static_cast<int>(KPeriod::Day);
  int adjust = static_cast<int>(AdjustMode::None);
  std::string name;
  std::string text;
  std::vector<std::string> parameters;
  std::string formulaKeyFile;
};

// Rescales the base series of the period around the stock's ex-rights events; a stock
// without events keeps its traded prices.
void applyAdjustment(const DataTree& tree, StockCache& cache, int period, AdjustMode mode) {
  // Returning early for None means the ex-rights file is never read for unadjusted output.
  if (mode == AdjustMode::None) return;
  ExRightsManager exRights;
  // The result of load is not checked. Events are applied only when eventsOf reports some for this
  // stock.
  exRights.load(tree.exRightsPath());
  std::vector<ExRightsRecord> events;
  if (exRights.eventsOf(cache.id(), events)) cache.applyAdjustment(period, events, mode);
}

// The formula of the stored set with that name.
std::optional<FormulaDefinition> storedFormula(const DataTree& tree, const std::string& name) {
  StoredFormulaSet stored(tree.formulaPath());
  FormulaLibrary* library = formulaLibrary();
  // A set that cannot be loaded and a missing library share one message, built from readProblem on
  // the set's path.
  if (!stored.load() || library == nullptr) {
    std::fprintf(stderr, "formula: the formula set %s could not be read: %s\n", tree.formulaPath().c_str(),
                 readProblem(tree.formulaPath(), "damaged, or enciphered with another key").c_str());
    return std::nullopt;
  }
  // The hold covers the lookup. The return copies *definition into the optional before hold is
  // destroyed, so the caller never touches the library's own object.
  FormulaLibraryHold hold(*library);
  const FormulaDefinition* definition = library->findByName(utf8ToUtf16(name));
  if (definition == nullptr) {
    std::fprintf(stderr, "formula: no formula named \"%s\" in %s\n", name.c_str(), tree.formulaPath().c_str());
    return std::nullopt;
  }
  return *definition;
}

// NAME=VALUE settings replace the default of a parameter of that name or add one.
bool applyParameters(FormulaDefinition& definition, const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) {
    // For example, "N=5" gives name N and value 5. A setting without '=' keeps the whole text as
    // its name and an empty value, which then goes through parseNumber like any other value.
    const auto equals = setting.find('=');
    const std::u16string name = utf8ToUtf16(setting.substr(0, equals));
    const std::u16string value = equals == std::string::npos ? u"" : utf8ToUtf16(setting.substr(equals + 1));
    if (name.empty() || !parseNumber(value)) {
      std::fprintf(stderr, "formula: --param \"%s\" is not NAME=NUMBER\n", setting.c_str());
      return false;
    }
    // Parameters are matched by exact name. A repeated --param for the same name overwrites the
    // earlier value, and an unknown name is appended with only its name and default set.
    auto it = std::find_if(definition.parameters.begin(), definition.parameters.end(),
                           [&](const FormulaParameter& p) { return p.name == name; });
    if (it == definition.parameters.end()) definition.parameters.push_back(FormulaParameter{name, {}, {}, value});
    else it->defaultValue = value;
  }
  return true;
}

// Circulating shares for CAPITAL and the market's advancers and decliners.
void addMarketFigures(const DataTree& tree, FormulaData& data) {
  FinanceManager finance;
  finance.load(tree.financePath());
  // Without a finance record for the stock, circulatingShares and financeReportDate keep whatever
  // FormulaData defaults to.
  if (auto record = finance.recordOf(data.stock)) {
    data.circulatingShares = record->floatAt(FinanceRecord::kCirculatingShares);
    data.financeReportDate = record->reportDate();
  }
  QuoteTable table;
  if (table.load(tree.quoteTablePath())) {
    std::vector<QuoteTableRow> rows;
    // The rows are copied out of the callback into a vector, because countAdvanceDecline takes the
    // whole list at once.
    table.forEachRow([&rows](const QuoteTableRow& row) { rows.push_back(row); });
    countAdvanceDecline(data.stock, rows, data.advance, data.decline);
  }
}

// Minute periods print 12 digits (year through minute), other periods print 8 (year through day),
// taken from marketTime's broken-down time.
std::string dateText(std::int32_t time, int period) {
  const std::tm t = marketTime(time);
  char text[32];
  if (isMinutePeriod(period)) {
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  }
  return text;
}

// The shortest text that reads back as the same float; INVALID is an empty field.
std::string valueText(float v) {
  // The comparison with INVALID is exact, so only the marker value itself becomes an empty field.
  if (v == INVALID) return {};
  char text[32];
  // to_chars without a format gives the shortest text that round-trips, and 32 characters is more
  // than any float needs.
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

// The value a drawn line shows at a bar: its first collected value, a scalar on every bar.
std::string lineValueAt(const FormulaLine& line, std::size_t bar) {
  // Only the first collected value is used; a line with no values gives an empty field on every
  // row.
  if (line.values.empty()) return {};
  const Value& v = line.values.front();
  // Rows past the series' length get an empty field rather than a value read out of range.
  if (v.isSeries()) return bar < v.asSeries().length ? valueText(v.asSeries().data[bar]) : std::string();
  // A non-series value is converted to Real and repeats on every row; a failed conversion leaves
  // the field empty.
  auto number = changeType(v, ValueType::Real);
  return number ? valueText(static_cast<float>(number->asReal())) : std::string();
}

void printCsv(const FormulaInstance& instance, const std::vector<KBar>& bars, int period) {
  // Hidden lines are dropped once, here, so that header and rows are built from the same list and
  // their columns line up.
  std::vector<const FormulaLine*> drawn;
  for (const auto& line : instance.lines())
    if (!line.hidden) drawn.push_back(&line);
  std::string header = "date";
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const std::u16string& name = drawn[k]->name;
    // An unnamed line is labelled by its position among drawn lines: the third drawn line, if
    // unnamed, becomes "#3".
    header += ',' + csvField(name.empty() ? "#" + std::to_string(k + 1) : utf16ToUtf8(name));
  }
  std::puts(header.c_str());
  std::string row;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    row = dateText(bars[i].time, period);
    for (const FormulaLine* line : drawn) row += ',' + lineValueAt(*line, i);
    std::puts(row.c_str());
  }
}

int runFormula(const FormulaOptions& options) {
  // The stock code is checked before any file is touched, so a bad code is reported as a usage
  // error.
  const auto stock = parseStockCode(options.stock);
  if (!stock) {
    std::fprintf(stderr, "formula: \"%s\" is not a stock code (use 600000, SH600000 or SZ000001)\n",
                 options.stock.c_str());
    return kUsageError;
  }
  // The key file is loaded before the stored formula set is read, so that an enciphered set can be
  // read with it.
  if (std::string error; !options.formulaKeyFile.empty() && !loadFormulaKeyFile(options.formulaKeyFile, error)) {
    std::fprintf(stderr, "formula: %s\n", error.c_str());
    return kFailed;
  }
  // An empty --data-dir selects the client's own data tree.
  const DataTree tree = options.dataDir.empty() ? clientDataTree() : DataTree(options.dataDir);

  FormulaDefinition definition;
  if (!options.name.empty()) {
    auto stored = storedFormula(tree, options.name);
    if (!stored) return kFailed;
    definition = std::move(*stored);
  } else {
    // Inline text gets id 1 and the name TEXT, which is the name warnings print for it.
    definition.id = 1;
    definition.name = definition.displayName = u"TEXT";
    definition.text = utf8ToUtf16(options.text);
  }
  // Parameters apply to stored and inline formulas alike, after the definition is settled.
  if (!applyParameters(definition, options.parameters)) return kUsageError;

  StockCache cache(*stock, nullptr, nullptr);
  // Daily and five-minute files are both loaded whatever the period, and neither load result is
  // checked. A period that ends up with no bars is caught just below.
  cache.daily().load(tree.dayFile(*stock), *stock);
  cache.min5().load(tree.min5File(*stock), *stock);
  // Adjustment is applied before the bars are copied out, so the copy already holds the rescaled
  // prices.
  applyAdjustment(tree, cache, options.period, static_cast<AdjustMode>(options.adjust));
  std::vector<KBar> bars = cache.series(options.period).bars();
  if (bars.empty()) {
    const std::string file = isMinutePeriod(options.period) ? tree.min5File(*stock) : tree.dayFile(*stock);
    std::fprintf(stderr, "formula: no %s bars stored for %s%s in %s: %s\n", isMinutePeriod(options.period) ? "minute" : "daily",
                 marketLettersText(*stock).c_str(), codeText(*stock).c_str(), file.c_str(),
                 readProblem(file, "it holds none").c_str());
    return kFailed;
  }
  // Only the newest kMaxBars bars are kept: 70000 bars lose their first 4465.
  if (bars.size() > kMaxBars) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(kMaxBars));

  FormulaEngine engine;
  auto instance = engine.create(nullptr);
  // A definition that fails to bind is reported as having no statement.
  if (!instance->bind(definition)) {
    std::fprintf(stderr, "formula: the formula has no statement\n");
    return kFailed;
  }
  // The formula runs as written; the warnings only tell its author what it computes.
  for (const FormulaWarning& w : formulaWarnings(definition, engine.translator(), engine.functions()))
    std::fprintf(stderr, "warning: %s line %zu: %s\n", utf16ToUtf8(definition.name).c_str(), w.line,
                 describeWarning(w).c_str());
  FormulaData data;
  data.bars = &bars;
  data.period = options.period;
  data.stock = *stock;
  addMarketFigures(tree, data);
  // The range is inclusive, running from 0 to size − 1; bars is known to be non-empty here, so the
  // end is at least 0.
  instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
  instance->compute();
  // Each failure names a zero-based statement, printed one-based together with its script. Any
  // failure suppresses the CSV entirely.
  const auto& failures = instance->runtime().lineErrors();
  if (!failures.empty()) {
    for (const auto& failure : failures) {
      const ScriptErrorRecord& e = failure.error;
      const std::string script = utf16ToUtf8(instance->lines().at(failure.line).script);
      std::fprintf(stderr, "formula: statement %zu (%s) failed: %s, line %d, at \"%s\"\n", failure.line + 1,
                   script.c_str(), e.message.c_str(), e.line, gbkToUtf8(e.context).c_str());
    }
    return kFailed;
  }
  printCsv(*instance, bars, options.period);
  return 0;
}

void addFormulaCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<FormulaOptions>();
  CLI::App* formula = app.add_subcommand("formula", "evaluate a formula over a stock's stored bars, CSV out");
  formula->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  formula->add_option("--stock", options->stock, "stock code, e.g. 600000 or SZ000001")->required();
  formula->add_option("--period", options->period, "1 five-minute .. 6 daily .. 10 yearly")->check(CLI::Range(1, 10));
  formula->add_option("--adjust", options->adjust, "1 none, 2 backward, 3 forward")->check(CLI::Range(1, 3));
  auto* name = formula->add_option("--name", options->name, "a formula of the stored formula set");
  auto* text = formula->add_option("--text", options->text, "a formula text");
  // excludes forbids giving both options. Giving neither is caught only in the callback below.
  name->excludes(text);
  formula->add_option("--param", options->parameters, "NAME=VALUE, repeatable");
  formula->add_option(kFormulaKeyFileOption, options->formulaKeyFile, kFormulaKeyFileHelp);
  formula->callback([options, name, text, &exitCode] {
    if (name->count() == 0 && text->count() == 0) {
      std::fprintf(stderr, "formula: give --name or --text\n");
      exitCode = kUsageError;
      return;
    }
    exitCode = runFormula(*options);
    // Process objects are torn down after every run that reached runFormula, whether it failed or
    // not, but not on the missing-option path.
    destroyProcessObjects();
  });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addFormulaCommand);

}  // namespace ostrel::cli
