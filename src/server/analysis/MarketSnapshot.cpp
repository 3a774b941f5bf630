/*
 * Builds and keeps the market snapshot that the analysis code reads. MarketSnapshots::current
 * derives two keys from file stats and the session cutoff. One key covers the code list, the day
 * bars and the cutoff date; the other adds the quote table and the exact cutoff. An equal full key
 * returns the kept snapshot. An equal bars key reuses the stock list with its shared daily bars
 * and only re-reads quotes; otherwise every A share is loaded again. The rebuild runs under the
 * mutex, and snapshots already handed out are never changed.
 */
#include "server/analysis/MarketSnapshot.h"

#include <sys/stat.h>

#include "market/BarSeries.h"
#include "market/CodeList.h"
#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kCodeFirstNibbleShift = 20;

std::string statKey(const std::string& path) {
  struct stat st {};
  // A path that cannot be stat'ed still yields a key, which then changes once the file appears.
  if (stat(path.c_str(), &st) != 0) return "-";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

bool isAShare(StockId id) {
  if (isIndex(id)) return false;
  // first is the part of the code under kCodeMask from bit 20 up; it is compared with 6, 0 or 3
  // below.
  const std::uint32_t first = (id & kCodeMask) >> kCodeFirstNibbleShift;
  if (marketOf(id) == Market::SH) return first == 6;
  if (marketOf(id) == Market::SZ) return first == 0 || first == 3;
  return false;
}

const MarketStock* MarketSnapshot::find(StockId id) const {
  const auto found = indexOf.find(id);
  return found == indexOf.end() ? nullptr : &stocks[found->second];
}

MarketSnapshots::MarketSnapshots(DataTree tree, ServerClock clock) : tree_(std::move(tree)), clock_(std::move(clock)) {}

// Day files are replaced whole, so a new bar shows in the folder's modification time.
std::string MarketSnapshots::filesKey() const {
  return statKey(tree_.codeListPath()) + "|" + statKey(tree_.dayDir());
}

std::shared_ptr<const MarketSnapshot> MarketSnapshots::current() {
  const std::int64_t now = clock_();
  const std::optional<std::int64_t> cutoff = sessionCutoff(now);
  const std::string barsKey = filesKey() + "|" + (cutoff ? std::to_string(dateKey(*cutoff)) : "whole");
  const std::string key = barsKey + "|" + statKey(tree_.quoteTablePath()) + "|" +
                          (cutoff ? std::to_string(*cutoff) : std::string());
  std::lock_guard lock(mutex_);
  if (snapshot_ && key == key_) return snapshot_;

  auto fresh = std::make_shared<MarketSnapshot>();
  const bool sameBars = snapshot_ && barsKey == barsKey_;
  if (sameBars) {
    // Copies the MarketStock values, but their daily vectors are shared through shared_ptr, so no
    // bars are copied.
    fresh->stocks = snapshot_->stocks;
    fresh->indexOf = snapshot_->indexOf;
  } else {
    CodeList codes;
    // Returns before key_ or snapshot_ change, so the next call tries the whole load again.
    if (!codes.load(tree_.codeListPath())) return nullptr;
    for (int i = 0; i < codes.count(); ++i) {
      const StockId id = codes.idAt(i);
      if (!isAShare(id)) continue;
      MarketStock stock;
      stock.id = id;
      stock.name = codes.nameOf(id);
      BarSeries series(SeriesKind::Day, id);
      series.load(tree_.dayFile(id), id);
      std::vector<KBar> bars = series.bars();
      // The session's daily bar is not served before the close; neither is it used here.
      std::erase_if(bars, [&](const KBar& bar) { return onCutoffDay(bar.time, cutoff); });
      stock.daily = std::make_shared<const std::vector<KBar>>(std::move(bars));
      // The stored index is the position that the following push_back fills.
      fresh->indexOf[id] = fresh->stocks.size();
      fresh->stocks.push_back(std::move(stock));
    }
  }
  fresh->barsVersion = barsKey;
  // Copied stocks still carry the previous table's quotes, and stocks without a row in the new
  // table must show none.
  for (MarketStock& stock : fresh->stocks) stock.quote.reset();
  if (auto table = readQuoteTableFile(tree_.quoteTablePath())) {
    if (cutoff) bringUpToCutoff(table->rows, tree_, *cutoff, live_);
    for (const QuoteTableRow& row : table->rows) {
      // Rows for codes outside the snapshot are skipped, and a code that repeats keeps its last
      // row.
      if (auto found = fresh->indexOf.find(row.id); found != fresh->indexOf.end())
        fresh->stocks[found->second].quote = row;
    }
  }
  key_ = key;
  barsKey_ = barsKey;
  snapshot_ = std::move(fresh);
  return snapshot_;
}

}  // namespace ostrel
