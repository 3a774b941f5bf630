/*
 * Takes live quote snapshots one at a time and keeps each stock's current day in memory: the last
 * snapshot, the ticks that changed something, and what is already on disk. take checks a snapshot
 * against the stock's state and marks the stock changed. flush writes tick files, five-minute
 * bars, daily bars of closing days and the quote table through one StagedFolder, and updates
 * in-memory state only after commit succeeds. latestTime_, the newest snapshot time of any stock,
 * serves as the feed's clock for finishing bars. closeAll forces every open day to close on one
 * last flush.
 */
#include "server/feed/FeedDay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "server/feed/SessionBars.h"
#include "server/handlers/LiveQuoteRows.h"
#include "market/SessionQuote.h"

namespace ostrel {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kCloseSecond = 15 * 3600;

// The market-local midnight containing t, in epoch seconds.
std::int64_t dayOf(std::int64_t t) { return t - ((t + kMarketUtcOffset) % kDaySeconds); }

std::string clockText(std::int64_t t) {
  const std::int64_t second = (t + kMarketUtcOffset) % kDaySeconds;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
  return text;
}

std::string numberText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", static_cast<double>(value));
  return text;
}

// Keeps only the first level of bids and asks.
TickRecord tickOf(const QuoteSnapshot& s) {
  return TickRecord{s.time, s.last, s.volume, s.amount, s.bidPrice[0], s.bidVolume[0], s.askPrice[0], s.askVolume[0]};
}

// Nothing a tick records has moved.
bool sameTick(const TickRecord& a, const TickRecord& b) {
  return a.last == b.last && a.volume == b.volume && a.amount == b.amount && a.bidPrice == b.bidPrice &&
         a.bidVolume == b.bidVolume && a.askPrice == b.askPrice && a.askVolume == b.askVolume;
}

}  // namespace

FeedDay::FeedDay(DataTree tree) : tree_(std::move(tree)) {}

bool FeedDay::knows(StockId id) {
  // The code list is read again whenever it changed, so stocks an import adds can be fed.
  struct stat info {};
  const std::string path = tree_.codeListPath();
  const std::int64_t stamp =
      ::stat(path.c_str(), &info) == 0 ? info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec + info.st_size : 0;
  if (stamp != codeListStamp_) {
    codeListStamp_ = stamp;
    known_.clear();
    if (const auto bytes = readWholeFile(path)) {
      // Entries start after an 8-byte header. The loop ends at the first offset where no whole
      // entry can be read.
      for (std::size_t offset = 8;; offset += sizeof(CodeListEntry)) {
        const auto entry = readRecord<CodeListEntry>(bytes->data(), bytes->size(), offset);
        if (!entry) break;
        known_.insert(entry->id);
      }
    }
  }
  return known_.contains(id);
}

FeedDay::Stock& FeedDay::stockOf(StockId id, std::int64_t day) {
  // operator[] creates an empty entry. Day 0 means nothing is loaded yet.
  Stock& stock = stocks_[id];
  if (stock.day != 0) return stock;
  // A server started again during the session goes on from the day its tick file holds.
  TickFile file;
  // The file is used only if it holds this stock and this day. Otherwise the entry stays at day 0
  // and take starts a fresh day.
  if (readTickFile(tree_.tickFile(id), file) == FileState::Read && file.snapshot.id == id &&
      dayOf(file.snapshot.time) == day) {
    stock.day = day;
    stock.last = file.snapshot;
    stock.ticks = std::move(file.ticks);
    // Counting the bars the stored ticks already produce keeps writeBars from merging them again.
    stock.barsWritten = fiveMinuteBarsOfTicks(day, stock.ticks, stock.last.time).size();
    stock.closed = stock.last.time - day >= kCloseSecond;
  }
  return stock;
}

// Returns the reason a snapshot is refused, or nothing when it was accepted or was a harmless
// repeat.
std::optional<std::string> FeedDay::take(const QuoteSnapshot& snapshot) {
  const StockId id = snapshot.id;
  if (!knows(id)) return "unknown code " + marketLettersText(id) + codeText(id);
  const std::int64_t day = dayOf(snapshot.time);
  Stock& stock = stockOf(id, day);
  if (stock.day > day || (stock.day == day && snapshot.time < stock.last.time))
    return "older than the last snapshot of " + codeText(id) + " (" + std::to_string(dateKey(stock.last.time)) + " " +
           clockText(stock.last.time) + ")";
  const bool sameDay = stock.day == day;
  // Volume and amount are cumulative for the day, so within one day they must not fall.
  if (sameDay && snapshot.volume < stock.last.volume)
    return "volume goes down from " + numberText(stock.last.volume) + " to " + numberText(snapshot.volume);
  if (sameDay && snapshot.amount < stock.last.amount)
    return "amount goes down from " + numberText(stock.last.amount * 1000) + " to " + numberText(snapshot.amount * 1000);

  const TickRecord tick = tickOf(snapshot);
  if (sameDay) {
    const bool unchanged = sameTick(tickOf(stock.last), tick);
    // An identical repeat at the same time is ignored; a differing one at that time is refused.
    if (snapshot.time == stock.last.time)
      return unchanged ? std::nullopt : std::optional<std::string>("a different snapshot at the time of the last one");
    if (stock.closed) {
      // After the close, only a snapshot with the same cumulative volume and amount is accepted,
      // and silently.
      if (snapshot.volume == stock.last.volume && snapshot.amount == stock.last.amount) return std::nullopt;
      return "the day of " + codeText(id) + " is closed";
    }
    // A snapshot that changed nothing is not kept as a tick, but stock.last still advances to its
    // time below.
    if (!unchanged) stock.ticks.push_back(tick);
  } else {
    // A new day; a day left open is closed first.
    if (stock.day != 0 && !stock.closed) {
      // The old day is flushed before the entry is reset, so its last bars and daily bar are
      // written. This flush also writes every other changed stock.
      stock.closeDue = true;
      changed_.insert(id);
      if (std::string error; !flush(error)) return error;
    }
    stock = Stock{};
    stock.day = day;
    stock.ticks.push_back(tick);
  }
  stock.last = snapshot;
  // A snapshot at or after 15:00 only marks the close as due; the day becomes closed after the
  // next successful flush.
  if (snapshot.time - day >= kCloseSecond) stock.closeDue = true;
  latestTime_ = std::max<std::int64_t>(latestTime_, snapshot.time);
  changed_.insert(id);
  return std::nullopt;
}

// The bars of path with those of the given day replaced by `bars`, in time order.
bool FeedDay::mergeDayBars(StagedFolder& folder, const std::string& path, std::int64_t day,
                           const std::vector<KBar>& bars) {
  const std::string relative = tree_.relative(path);
  // Reads the staged copy when one exists in this folder.
  std::vector<KBar> stored = readRecordFile<KBar>(folder.readPath(relative)).value_or(std::vector<KBar>{});
  const int key = dateKey(day);
  // All bars of that date are replaced, so writing the same day again gives the same file.
  std::erase_if(stored, [key](const KBar& bar) { return dateKey(bar.time) == key; });
  stored.insert(stored.end(), bars.begin(), bars.end());
  std::stable_sort(stored.begin(), stored.end(), [](const KBar& a, const KBar& b) { return a.time < b.time; });
  return folder.write(relative, stored.data(), stored.size() * sizeof(KBar));
}

std::int64_t FeedDay::barsUpTo(const Stock& stock) const {
  // A closing day has all its bars; otherwise a bar is finished once any stock's snapshot
  // reached its end: the feed's clock.
  if (stock.closeDue && !stock.closed) return stock.day + kDaySeconds;
  return dayOf(latestTime_) == stock.day ? std::max<std::int64_t>(latestTime_, stock.last.time) : stock.last.time;
}

bool FeedDay::writeStock(StagedFolder& folder, StockId id, Stock& stock) {
  std::vector<std::uint8_t> ticks;
  // The last snapshot is followed by the ticks, which is the layout stockOf reads back through
  // readTickFile.
  appendRecord(ticks, stock.last);
  appendRecords(ticks, std::span<const TickRecord>(stock.ticks));
  return folder.write(tree_.relative(tree_.tickFile(id)), ticks.data(), ticks.size()) && writeBars(folder, id, stock);
}

bool FeedDay::writeBars(StagedFolder& folder, StockId id, Stock& stock) {
  const bool closing = stock.closeDue && !stock.closed;
  const std::vector<KBar> bars = fiveMinuteBarsOfTicks(stock.day, stock.ticks, barsUpTo(stock));
  // Merges only when bars were added since the last successful write.
  if (bars.size() > stock.barsWritten && !mergeDayBars(folder, tree_.min5File(id), stock.day, bars)) return false;
  if (closing) {
    const QuoteSnapshot& s = stock.last;
    const std::vector<KBar> daily{KBar{static_cast<std::int32_t>(stock.day), s.open, s.high, s.low, s.last, s.volume, s.amount}};
    // A closing day with no volume gets no daily bar.
    if (s.volume > 0 && !mergeDayBars(folder, tree_.dayFile(id), stock.day, daily)) return false;
  }
  return true;
}

bool FeedDay::writeQuoteRows(StagedFolder& folder) {
  const std::string relative = tree_.relative(tree_.quoteTablePath());
  QuoteTableFile table = readQuoteTableFile(folder.readPath(relative)).value_or(QuoteTableFile{});
  std::int64_t newest = table.end;
  for (StockId id : changed_) {
    const QuoteSnapshot& s = stocks_[id].last;
    const QuoteTableRow row{s.time, id, s.last, s.volume, s.amount, s.previousClose, s.open, s.high, s.low};
    // One row per stock: an existing row is replaced, otherwise a row is appended.
    auto at = std::find_if(table.rows.begin(), table.rows.end(), [id](const QuoteTableRow& r) { return r.id == id; });
    if (at == table.rows.end()) table.rows.push_back(row);
    else *at = row;
    newest = std::max<std::int64_t>(newest, s.time);
  }
  std::vector<std::uint8_t> bytes;
  appendLE(bytes, table.begin);
  appendLE(bytes, static_cast<std::uint32_t>(newest));
  appendRecords(bytes, std::span<const QuoteTableRow>(table.rows));
  return folder.write(relative, bytes.data(), bytes.size());
}

bool FeedDay::flush(std::string& error) {
  // Nothing changed and the feed's clock is still in the bar already finished, so there is nothing
  // to write.
  if (changed_.empty() && dayOf(latestTime_) == finishedDay_ &&
      fiveMinuteBarIndex(finishedDay_, latestTime_) == finishedBar_)
    return true;
  StagedFolder folder(tree_.root());
  if (!folder.open(error, true)) return false;
  std::set<StockId> written;
  bool ok = true;
  for (StockId id : changed_) {
    // After the first failure the && skips every later write.
    ok = ok && writeStock(folder, id, stocks_[id]);
    written.insert(id);
  }
  // When the feed's clock passed a bar's end, the stocks that did not change finish it too.
  const std::int64_t day = dayOf(latestTime_);
  const int bar = fiveMinuteBarIndex(day, latestTime_);
  // True when the clock moved into a new bar or a new day since the last successful flush.
  const bool barEnded = day != finishedDay_ || bar != finishedBar_;
  if (barEnded)
    for (auto& [id, stock] : stocks_)
      if (stock.day == day && !stock.closed && !written.contains(id)) {
        ok = ok && writeBars(folder, id, stock);
        written.insert(id);
      }
  // The quote table changes only with changed stocks.
  ok = ok && (changed_.empty() || writeQuoteRows(folder));
  if (!ok) {
    error = "cannot write into " + tree_.root();
    return false;
  }
  if (!folder.commit(error)) return false;
  // Only what is in place counts as written.
  for (StockId id : written) {
    Stock& stock = stocks_[id];
    // Recomputed with the same cut-off that writeBars used, now that the writes are committed.
    stock.barsWritten = fiveMinuteBarsOfTicks(stock.day, stock.ticks, barsUpTo(stock)).size();
    if (stock.closeDue) stock.closed = true;
  }
  // Updated only after commit, so a failed flush retries the same bar next time.
  if (barEnded) {
    finishedDay_ = day;
    finishedBar_ = bar;
  }
  changed_.clear();
  return true;
}

// Every loaded day that is not closed gets a due close. flush then writes its remaining bars and
// its daily bar.
bool FeedDay::closeAll(std::string& error) {
  for (auto& [id, stock] : stocks_) {
    if (stock.day == 0 || stock.closed) continue;
    stock.closeDue = true;
    changed_.insert(id);
  }
  return flush(error);
}

}  // namespace ostrel
