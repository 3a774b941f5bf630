#pragma once
// The live day a feed builds in a served data folder. Each accepted snapshot of a stock
// that changed becomes a tick of its day (the trade between it and the snapshot before it
// is that tick's rise in cumulative volume and amount; its side is settled from the
// tick's best bid and ask as for every stored tick); flush() writes the changed stocks'
// tick files, their quote-table rows and their finished five-minute bars, each file
// replaced whole, so the handlers serve the day as it unfolds. A stock's day closes with
// its first snapshot at or after 15:00, or for all stocks with closeAll(): its daily bar
// and all its five-minute bars are then merged into its bar files. The files of a flush
// are staged as an import stages its files, made durable together and renamed into place;
// a flush waits for an import writing into the folder, so neither loses the other's rows
// of the quote table.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "market/DataTree.h"
#include "market/Records.h"
#include "market/import/StagedFolder.h"

namespace ostrel {

class FeedDay {
 public:
  explicit FeedDay(DataTree tree);

  // Nothing when the snapshot is taken (also when it repeats the last one); otherwise why
  // it is refused. A refused snapshot changes nothing.
  std::optional<std::string> take(const QuoteSnapshot& snapshot);

  // Writes what the snapshots taken since the last flush changed. False with the reason
  // when a file could not be written (what was written stays consistent).
  bool flush(std::string& error);
  // Closes the day of every stock fed (the session is over), then flushes.
  bool closeAll(std::string& error);

 private:
  struct Stock {
    std::int64_t day = 0;  // market-local midnight; 0 before the first snapshot
    QuoteSnapshot last{};
    std::vector<TickRecord> ticks;
    std::size_t barsWritten = 0;  // finished five-minute bars already in the file
    bool closeDue = false;
    bool closed = false;
  };

  bool knows(StockId id);
  Stock& stockOf(StockId id, std::int64_t day);
  // The time up to which a stock's five-minute bars are finished.
  std::int64_t barsUpTo(const Stock& stock) const;
  bool writeStock(StagedFolder& folder, StockId id, Stock& stock);
  bool writeBars(StagedFolder& folder, StockId id, Stock& stock);
  bool writeQuoteRows(StagedFolder& folder);
  bool mergeDayBars(StagedFolder& folder, const std::string& path, std::int64_t day, const std::vector<KBar>& bars);

  DataTree tree_;
  std::set<StockId> known_;
  std::int64_t codeListStamp_ = -1;
  std::map<StockId, Stock> stocks_;
  std::set<StockId> changed_;
  std::int64_t latestTime_ = 0;  // the newest snapshot taken: the feed's clock
  std::int64_t finishedDay_ = 0;
  int finishedBar_ = -1;
};

}  // namespace ostrel
