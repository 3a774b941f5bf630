/*
 * Generates the whole demo market on disk unless a code list is already there. Stocks are
 * generated one at a time: each history is written out, fed to the index builders that include it,
 * and summarised into quote rows, ex-rights events, finance records, names and advance/decline
 * counts. The indices are finished only after every stock has been added, then the shared tables
 * are written and synced, with the code list last so its existence marks a finished market.
 */
#include "server/demo/DemoMarket.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "net/IndexStatus.h"
#include "platform/TextCodec.h"
#include "server/demo/CompanyData.h"
#include "server/demo/IndexBuilder.h"
#include "server/demo/MarketWriter.h"
#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"
#include "server/demo/TradingCalendar.h"

namespace ostrel {
namespace {

// A little over three and a half years of calendar days.
constexpr int kHistoryCalendarDays = 1300;
// The requested stock count is clamped into this range.
constexpr int kMinimumStocks = 10;
constexpr int kMaximumStocks = 8000;

// The indices of the status bar, in its order.
constexpr StockId kStatusIndices[] = {0x1A0001, 0x1399001, 0x000300, 0x1399006};

// Copies the snapshot fields in the quote table's column order.
QuoteTableRow rowOf(const QuoteSnapshot& snapshot) {
  return QuoteTableRow{snapshot.time,  snapshot.id,           snapshot.last, snapshot.volume, snapshot.amount,
                       snapshot.previousClose, snapshot.open, snapshot.high, snapshot.low};
}

}  // namespace

bool generateDemoMarket(const DataTree& tree, const DemoOptions& options, std::string* error) {
  using namespace demo;
  // An existing code list means a finished market, and it is kept as is whatever the options ask
  // for.
  if (access(tree.codeListPath().c_str(), F_OK) == 0) return true;
  // Only an explicit now gives repeatable files; 0 takes the wall clock.
  const std::int64_t now = options.now > 0 ? options.now : static_cast<std::int64_t>(std::time(nullptr));
  const int stockCount = std::clamp(options.stocks, kMinimumStocks, kMaximumStocks);

  const Universe universe = makeUniverse(stockCount, options.seed);
  const std::vector<std::int64_t> days = tradingDays(now, kHistoryCalendarDays);
  const MarketFactors factors = makeMarketFactors(days.size(), options.seed);

  MarketWriter writer(tree, static_cast<std::uint32_t>(days.front()), static_cast<std::uint32_t>(now));
  // Copies the writer's last error when the caller asked for one; every write failure returns
  // through here.
  auto failed = [&] {
    if (error != nullptr) *error = writer.error();
    return false;
  };
  if (!writer.prepare()) return failed();

  std::vector<IndexBuilder> builders;
  // Maps each stock's position to the indices that contain it, so a history can be added to its
  // builders as soon as it is generated and then dropped, holding one stock history at a time.
  std::vector<std::vector<std::size_t>> indicesOfStock(universe.stocks.size());
  for (std::size_t x = 0; x < universe.indices.size(); ++x) {
    builders.emplace_back(universe.indices[x], days.size());
    for (std::size_t member : universe.indices[x].members) indicesOfStock[member].push_back(x);
  }

  std::vector<QuoteTableRow> rows;
  std::map<StockId, std::vector<ExRightsRecord>> events;
  std::vector<FinanceRecord> finance;
  std::vector<std::pair<StockId, std::string>> names;
  IndexStatus status;
  status.begin = static_cast<std::uint32_t>(days.front());
  status.end = static_cast<std::uint32_t>(now);
  for (std::size_t i = 0; i < universe.stocks.size(); ++i) {
    const StockProfile& stock = universe.stocks[i];
    const SeriesHistory history = generateStock(stock, days, factors, options.seed);
    for (std::size_t x : indicesOfStock[i]) builders[x].addMember(history);
    // The last trading day is the session day that decides which quarter's report is out.
    const FinanceFigures figures = makeFinance(stock, history, days.back(), options.seed);
    if (!writer.writeBars(stock.id, history.daily, history.min5) ||
        !writer.writeTicks(history.snapshot, history.ticks) ||
        !writer.writeCompanyText(stock.id, companyText(stock, history, figures)))
      return failed();
    rows.push_back(rowOf(history.snapshot));
    // Only stocks with events get an entry in the ex-rights map.
    if (!history.events.empty()) events[stock.id] = history.events;
    finance.push_back(financeRecord(stock.id, figures));
    names.emplace_back(stock.id, stock.name);
    // Advance/decline counts compare the session's last price with the previous close; equal
    // prices count as unchanged.
    const float last = history.snapshot.last, previous = history.snapshot.previousClose;
    (last > previous ? status.rising : last < previous ? status.falling : status.unchanged) += 1;
  }

  for (std::size_t x = 0; x < universe.indices.size(); ++x) {
    const IndexProfile& index = universe.indices[x];
    // finish must come after every stock has called addMember; an earlier call would leave members
    // out of the index.
    const SeriesHistory history = builders[x].finish(days);
    if (!writer.writeBars(index.id, history.daily, history.min5) || !writer.writeTicks(history.snapshot, history.ticks))
      return failed();
    rows.push_back(rowOf(history.snapshot));
    names.emplace_back(index.id, index.name);
    // An index fills a status slot only when its id matches that slot; its name is converted to
    // GBK and its amount, kept in thousands, is scaled to yuan.
    for (std::size_t s = 0; s < status.indexes.size(); ++s) {
      if (kStatusIndices[s] != index.id) continue;
      status.indexes[s] = IndexStatusEntry{utf8ToGbk(index.name), history.snapshot.previousClose,
                                           history.snapshot.last, history.snapshot.amount * 1000.0f};
    }
  }
  // Both tables are written in id order; names sort by id, then name.
  std::sort(rows.begin(), rows.end(), [](const QuoteTableRow& a, const QuoteTableRow& b) { return a.id < b.id; });
  std::sort(names.begin(), names.end());

  // The code list goes last: its presence says that the market is complete.
  if (!writer.writeQuoteTable(rows) || !writer.writeExRights(events) || !writer.writeFinance(finance) ||
      !writer.writeBlocks(makeBlocks(universe)) ||
      !writer.writeIndexStatus(status) ||
      !writer.syncAll() || !writer.writeCodeList(names))
    return failed();
  return true;
}

}  // namespace ostrel
