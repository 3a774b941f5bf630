/*
 * Reads the market-wide files (code list, quote table, finance, ex-rights) once into an Impl, then
 * serves each stock's bars on demand. load builds a separate Impl and moves it into impl_ only
 * after success, so a failed load keeps the previous data. barsOf only reads the Impl's maps and
 * uses its own StockCache for the bar files. source returns a callable that captures this, so the
 * ScreenMarket must outlive every use of it.
 */
#include "formula/ScreenMarket.h"

#include <unordered_map>

#include "market/CodeList.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/FinanceRecord.h"
#include "market/QuoteTable.h"
#include "market/StockCache.h"
#include "platform/FileProblem.h"

namespace ostrel {
namespace {

// A series holds at most this many bars; longer histories are cut to their newest bars.
constexpr std::size_t kMaxBars = 65535;

// Figures that barsOf copies into FormulaData. They stay zero when no finance record exists, and
// the counts stay zero for stocks outside Shanghai.
struct StockFigures {
  float circulatingShares = 0;
  std::int32_t financeReportDate = 0;
  std::int32_t advance = 0;
  std::int32_t decline = 0;
};

}  // namespace

struct ScreenMarket::Impl {
  explicit Impl(DataTree folder) : tree(std::move(folder)) {}

  DataTree tree;
  std::vector<ScreenStock> stocks;
  std::unordered_map<StockId, std::string> names;
  std::unordered_map<StockId, StockFigures> figures;
  std::unordered_map<StockId, std::vector<ExRightsRecord>> exRights;
};

ScreenMarket::ScreenMarket(DataTree tree) : impl_(std::make_unique<Impl>(std::move(tree))) {}
ScreenMarket::~ScreenMarket() = default;

bool ScreenMarket::load(std::string* error) {
  const DataTree& tree = impl_->tree;
  // fresh starts from a copy of the tree with empty maps; *impl_ is replaced with it only once the
  // whole loop has run.
  Impl fresh(tree);
  CodeList codes;
  if (!codes.load(tree.codeListPath())) {
    if (error)
      *error = "cannot read the code list " + tree.codeListPath() + ": " +
               readProblem(tree.codeListPath(), "damaged or not a code list");
    // Only the code list is required; when it fails, impl_ is left as it was.
    return false;
  }
  std::vector<QuoteTableRow> rows;
  QuoteTable table;
  // A quote table that fails to load leaves rows empty and the load goes on. Finance and ex-rights
  // load results are not checked either.
  if (table.load(tree.quoteTablePath()))
    table.forEachRow([&rows](const QuoteTableRow& row) { rows.push_back(row); });
  FinanceManager finance;
  finance.load(tree.financePath());
  ExRightsManager exRights;
  exRights.load(tree.exRightsPath());
  // The counts are the same for every Shanghai stock and 0 for the others.
  std::int32_t advance = 0, decline = 0;
  // The counts are computed once, for one Shanghai id, and then copied to each Shanghai stock in
  // the loop.
  countAdvanceDecline(makeStockId(Market::SH, 0x600000), rows, advance, decline);
  for (int i = 0; i < codes.count(); ++i) {
    const StockId id = codes.idAt(i);
    const std::string name = codes.nameOf(id);
    // Names are recorded for indexes too, so nameOf answers for them even though stocks() leaves
    // them out.
    fresh.names[id] = name;
    if (isIndex(id)) continue;
    fresh.stocks.push_back(ScreenStock{id, name});
    StockFigures& f = fresh.figures[id];
    if (auto record = finance.recordOf(id)) {
      f.circulatingShares = record->floatAt(FinanceRecord::kCirculatingShares);
      f.financeReportDate = record->reportDate();
    }
    if (marketOf(id) == Market::SH) {
      f.advance = advance;
      f.decline = decline;
    }
    std::vector<ExRightsRecord> events;
    // Only stocks with at least one event get an entry; barsOf applies no adjustment to the
    // others.
    if (exRights.eventsOf(id, events) && !events.empty()) fresh.exRights.emplace(id, std::move(events));
  }
  *impl_ = std::move(fresh);
  return true;
}

const std::vector<ScreenStock>& ScreenMarket::stocks() const { return impl_->stocks; }

std::string ScreenMarket::nameOf(StockId id) const {
  const auto found = impl_->names.find(id);
  return found == impl_->names.end() ? std::string() : found->second;
}

bool ScreenMarket::barsOf(StockId id, int period, AdjustMode adjust, std::vector<KBar>& bars,
                          FormulaData& data) const {
  StockCache cache(id, nullptr, nullptr);
  // Minute periods read the five-minute file and all other periods the daily file; series(period)
  // then gives the bars of the requested period.
  if (isMinutePeriod(period)) cache.min5().load(impl_->tree.min5File(id), id);
  else cache.daily().load(impl_->tree.dayFile(id), id);
  if (adjust != AdjustMode::None) {
    if (auto events = impl_->exRights.find(id); events != impl_->exRights.end())
      cache.applyAdjustment(period, events->second, adjust);
  }
  bars = cache.series(period).bars();
  if (bars.empty()) return false;
  // Keeps the newest bars. For example, 70000 bars lose their first 4465, leaving 65535.
  if (bars.size() > kMaxBars) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(kMaxBars));
  // data is reset first, so a stock without figures never carries values left from an earlier
  // call.
  data = FormulaData{};
  data.period = period;
  data.stock = id;
  if (auto f = impl_->figures.find(id); f != impl_->figures.end()) {
    data.circulatingShares = f->second.circulatingShares;
    data.financeReportDate = f->second.financeReportDate;
    data.advance = f->second.advance;
    data.decline = f->second.decline;
  }
  return true;
}

ScreenSource ScreenMarket::source(int period, AdjustMode adjust) const {
  return [this, period, adjust](StockId id, std::vector<KBar>& bars, FormulaData& data) {
    return barsOf(id, period, adjust, bars, data);
  };
}

}  // namespace ostrel
