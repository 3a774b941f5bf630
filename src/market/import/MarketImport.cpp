/*
 * Runs a whole import. run opens a staged copy of the data folder unless this is a dry run, reads
 * each file in turn, flushes, stages the market-wide files and commits. readFile recognises each
 * file's header layout, and readRows turns every row into pending bars, ex-rights events, names or
 * block members, gathering the market-wide parts in changes_. Bars wait per stock in pending_
 * until batchRows have been read. flush then de-duplicates them, folds intraday rows into
 * five-minute bars, and has storeBars merge them into the stock's staged bar file. Any failure
 * returns before the commit; bad rows are counted and reported through ImportMessages as they are
 * met.
 */
#include "market/import/MarketImport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "market/BarSeries.h"
#include "market/DataTree.h"
#include "market/import/CsvReader.h"
#include "market/import/InputBars.h"
#include "market/import/MarketWideFiles.h"
#include "market/import/StagedFolder.h"
#include "market/import/StockCodeForm.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Check.h"

namespace ostrel {
namespace {

// This path reads standard input and is shown as "stdin" in messages.
constexpr std::string_view kStandardInput = "-";
constexpr std::string_view kTradedPricesFlag = "3";  // baostock's adjustflag of unadjusted prices
constexpr std::string_view kNoTradeStatus = "0";     // baostock's tradestatus of a suspended day

enum class TextEncoding { Unknown, Utf8, Gbk };

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Imported text is UTF-8 or GBK; the first text that is not plain ASCII decides which.
std::string toGbk(std::string_view text, TextEncoding& encoding) {
  // Plain ASCII passes through unchanged and does not decide the encoding. Once decided, the
  // encoding holds for the rest of the file: UTF-8 text is converted to GBK, and GBK text is kept
  // byte for byte.
  if (isAscii(text)) return std::string(text);
  if (encoding == TextEncoding::Unknown) encoding = isUtf8(text) ? TextEncoding::Utf8 : TextEncoding::Gbk;
  return encoding == TextEncoding::Utf8 ? utf8ToGbk(text) : std::string(text);
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// The data folder's file of a stock's bars, relative to the folder.
std::string barFileOf(SeriesKind kind, StockId id) {
  // A tree rooted at "." yields paths inside the data folder, which is the form the staged
  // folder's calls take.
  const DataTree tree(".");
  return tree.relative(kind == SeriesKind::Day ? tree.dayFile(id) : tree.min5File(id));
}

std::string stockText(StockId id) { return marketLettersText(id) + codeText(id); }

// Names the flag only for the refusal message; any flag other than 1 or 2 reads simply as
// "adjusted".
const char* adjustmentName(std::string_view flag) {
  if (flag == "1") return "backward-adjusted";
  if (flag == "2") return "forward-adjusted";
  return "adjusted";
}

// Rows of one stock waiting for the next flush. The entry outlives flushes, so the stored-time
// lists grow across batches.
struct PendingStock {
  std::vector<InputBar> daily;
  std::vector<InputBar> intraday;
  // Times stored from earlier batches of the input, ascending.
  std::vector<std::int32_t> dailyTimes;
  std::vector<std::int32_t> min5Times;
};

class Importer {
 public:
  Importer(const ImportOptions& options, const ImportMessages& messages) : options_(options), messages_(messages) {}

  ImportResult run(const std::vector<std::string>& files);

 private:
  struct EventSource {
    std::uint32_t file = 0;
    std::uint32_t line = 0;
  };

  bool readFile(std::uint32_t index);
  bool readRows(std::uint32_t index, CsvReader& reader, const ImportLayout& layout, std::optional<StockId> fileStock,
                TextEncoding encoding);
  bool flush(bool final);
  bool storeBars(StockId id, SeriesKind kind, std::vector<InputBar>& bars, std::vector<std::int32_t>& earlier);
  // Once a strict import meets a bad row, nothing more is merged into bar files, though rows are
  // still read, checked and counted.
  bool writing() const { return folder_ && !(options_.strict && counts_.skippedRows > 0); }

  std::string where(std::uint32_t file, std::size_t line) const {
    return fileNames_[file] + ":" + std::to_string(line) + ": ";
  }
  void badRow(std::uint32_t file, std::size_t line, const std::string& reason) {
    ++counts_.skippedRows;
    messages_(ImportMessageKind::BadRow, where(file, line) + reason);
  }
  void warn(const std::string& text) { messages_(ImportMessageKind::Warning, text); }
  bool fail(const std::string& text) {
    messages_(ImportMessageKind::Failure, text);
    return false;
  }
  void reportRepeats(StockId id, const std::vector<RepeatedRow>& repeats, bool withMinute);

  const ImportOptions& options_;
  const ImportMessages& messages_;
  // paths_ are opened; fileNames_ are what messages show. Both share the file index kept in each
  // InputBar.
  std::vector<std::string> paths_;
  std::vector<std::string> fileNames_;
  std::optional<StagedFolder> folder_;
  std::unordered_map<StockId, PendingStock> pending_;
  // Bars read since the last flush, summed over all stocks and files, and compared with
  // options_.batchRows.
  std::size_t readSinceFlush_ = 0;
  MarketWideChanges changes_;
  // The file and line where each stock's event on a date was last read, so a repeat can name it.
  std::map<std::pair<StockId, std::int32_t>, EventSource> eventSources_;
  // Maps a block and group pair, both in GBK, to its place in changes_.blocks, so every row of the
  // same block joins one entry.
  std::map<std::pair<std::string, std::string>, std::size_t> blockIndex_;
  ImportCounts counts_;
};

ImportResult Importer::run(const std::vector<std::string>& files) {
  ImportResult result;
  paths_ = files;
  for (const std::string& path : files) fileNames_.push_back(path == kStandardInput ? "stdin" : path);
  // A dry run opens no folder, so writing() stays false and storeBars only checks and counts.
  if (!options_.dryRun) {
    folder_.emplace(options_.dataDir);
    if (std::string error; !folder_->open(error)) {
      fail(error);
      return result;
    }
  }
  for (std::uint32_t i = 0; i < files.size(); ++i) {
    if (!readFile(i)) return result;
  }
  // The final flush also stores each stock's last intraday day, which earlier flushes held back.
  if (!flush(true)) return result;
  counts_.stocks = changes_.stocksWithBars.size();
  counts_.names = changes_.names.size();
  counts_.blocks = changes_.blocks.size();
  const std::string codeListPath = DataTree(options_.dataDir).codeListPath();
  // Compared with the code list already in the data folder, not the staged one.
  counts_.newStocks = stocksMissingFrom(codeListPath, changes_).size();
  result.counts = counts_;
  if (options_.dryRun) {
    result.outcome = ImportOutcome::Checked;
    return result;
  }
  // Strict with bad rows: the staged folder is never committed.
  if (!writing()) {
    result.outcome = ImportOutcome::Refused;
    return result;
  }
  std::string error;
  // The market-wide files are staged only after every bar file, and the commit follows only if all
  // of them were staged.
  if (!stageMarketWideFiles(
          *folder_, changes_, [this](const std::string& text) { warn(text); }, error) ||
      !folder_->commit(error)) {
    fail(error);
    return result;
  }
  result.outcome = ImportOutcome::Written;
  return result;
}

bool Importer::readFile(std::uint32_t index) {
  const std::string& path = paths_[index];
  const std::string& name = fileNames_[index];
  const bool standardInput = path == kStandardInput;
  // Standard input is used as given and never closed by Closer; a file opened here is closed on
  // every return.
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(name + ": cannot open: " + std::strerror(errno));
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) ::close(fd);
    }
  } closer{fd, !standardInput};

  CsvReader reader(fd);
  CsvRecord header;
  // The first record must be the header. An empty input and a read error both fail the whole
  // import.
  if (!reader.next(header)) return fail(name + (reader.readFailed() ? ": cannot be read" : ": no header row"));
  // The header is taken as UTF-8 when every field is valid UTF-8; otherwise it is converted from
  // GBK. Either way, recognizeHeader sees UTF-8 names.
  const bool utf8Header =
      std::all_of(header.fields.begin(), header.fields.end(), [](std::string_view f) { return isUtf8(f); });
  std::vector<std::string> names;
  for (std::string_view field : header.fields) names.push_back(utf8Header ? std::string(field) : gbkToUtf8(field));
  const LayoutOutcome recognized = recognizeHeader(names);
  if (!recognized.recognized) return fail(where(index, header.line) + recognized.error);
  ImportLayout layout = recognized.layout;
  // Scales given in the options replace the layout's own for every row of this file.
  if (options_.volumeScale) layout.volumeScale = *options_.volumeScale;
  if (options_.amountScale) layout.amountScale = *options_.amountScale;

  // A stock named in the file name, such as 600000.csv, stands for rows that have no code column.
  // Standard input has no name to take one from.
  const std::optional<StockId> fileStock = standardInput ? std::nullopt : stockOfFileName(path, options_.bareMarket);
  // Only bar and ex-rights files need a code source before reading starts. For names and blocks, a
  // row that yields no stock is left out as a bad row.
  const bool needsCode = layout.kind != ImportKind::Names && layout.kind != ImportKind::Blocks;
  if (needsCode && layout.code == kNoColumn && !fileStock)
    return fail(name +
                ": no code column, and the file is not named after a stock (600000.csv, sh600000.csv, "
                "600000.SH.csv)");
  messages_(ImportMessageKind::Note, name + ": " + describeLayout(layout));
  TextEncoding encoding = TextEncoding::Unknown;
  // A non-ASCII header fixes this file's encoding for its rows. An all-ASCII header leaves the
  // choice to the first non-ASCII value read.
  for (std::string_view field : header.fields)
    if (!isAscii(field)) encoding = utf8Header ? TextEncoding::Utf8 : TextEncoding::Gbk;
  if (!readRows(index, reader, layout, fileStock, encoding)) return false;
  // next returns false both at the end and on an error; only readFailed tells the two apart.
  if (reader.readFailed()) return fail(name + ": cannot be read to its end");
  return true;
}

bool Importer::readRows(std::uint32_t index, CsvReader& reader, const ImportLayout& layout,
                        std::optional<StockId> fileStock, TextEncoding encoding) {
  std::string reason;
  // Files of many stocks hold each stock's rows together, so the last code is kept.
  std::string lastCode;
  std::optional<StockId> lastStock;
  // Cached for runs of rows of one stock, so pending_ is looked up only when the stock changes. It
  // is reset after each flush and looked up again.
  PendingStock* lastPending = nullptr;
  StockId lastPendingId = 0;
  CsvRecord record;
  while (reader.next(record)) {
    const Fields& fields = record.fields;
    if (record.malformed) {
      badRow(index, record.line, "a quote is not closed, or text follows a closing quote");
      continue;
    }
    // Checked before any column is indexed, so every layout column used below lies within fields.
    if (fields.size() < layout.columnsNeeded) {
      badRow(index, record.line, std::to_string(fields.size()) + " fields, fewer than the header's columns need");
      continue;
    }
    // A file of adjusted prices fails the whole import at its first row, rather than being skipped
    // row by row.
    if (layout.adjustFlag != kNoColumn) {
      const std::string flag = trimmed(fields[static_cast<std::size_t>(layout.adjustFlag)]);
      if (flag != kTradedPricesFlag)
        return fail(where(index, record.line) + adjustmentName(flag) + " prices (adjustflag " + flag +
                    "): only traded prices can be stored, the client adjusts them itself; fetch the data with "
                    "adjustflag=\"3\"");
    }
    std::optional<StockId> stock;
    // The raw, untrimmed code text is compared. Identical text reuses the stock found before; any
    // other text goes through rowStock again.
    if (layout.code != kNoColumn && lastStock && fields[static_cast<std::size_t>(layout.code)] == lastCode) {
      stock = lastStock;
    } else {
      stock = rowStock(fields, layout, fileStock, options_.bareMarket, reason);
      if (!stock) {
        badRow(index, record.line, reason);
        continue;
      }
      if (layout.code != kNoColumn) {
        lastCode = fields[static_cast<std::size_t>(layout.code)];
        lastStock = stock;
      }
    }
    switch (layout.kind) {
      case ImportKind::DailyBars:
      case ImportKind::IntradayBars: {
        // Suspended days are counted as idle rows and dropped; they are neither stored nor counted
        // as bad rows.
        if (layout.tradeStatus != kNoColumn &&
            trimmed(fields[static_cast<std::size_t>(layout.tradeStatus)]) == kNoTradeStatus) {
          ++counts_.idleRows;
          continue;
        }
        InputBar bar;
        if (!readBar(fields, layout, layout.volumeScale, layout.amountScale, bar, reason)) {
          badRow(index, record.line, reason);
          continue;
        }
        // File and line travel with the bar, so inputOrder can pick the last row and later
        // messages can name it.
        bar.line = static_cast<std::uint32_t>(record.line);
        bar.file = index;
        if (layout.name != kNoColumn) {
          const std::string name = trimmed(fields[static_cast<std::size_t>(layout.name)]);
          // A name column on bar rows also sets the stock's name; the last non-empty name read
          // wins.
          if (!name.empty()) changes_.names[*stock] = toGbk(name, encoding);
        }
        if (lastPending == nullptr || lastPendingId != *stock) {
          lastPending = &pending_[*stock];
          lastPendingId = *stock;
        }
        (layout.kind == ImportKind::DailyBars ? lastPending->daily : lastPending->intraday).push_back(bar);
        // On reaching the batch size, pending bars are merged. The flush empties each stock's
        // vectors, except the rows of its last intraday day.
        if (++readSinceFlush_ >= options_.batchRows) {
          if (!flush(false)) return false;
          lastPending = nullptr;
        }
        break;
      }
      case ImportKind::ExRights: {
        std::optional<ExRightsRecord> event;
        if (!readExRights(fields, layout, event, reason)) {
          badRow(index, record.line, reason);
          continue;
        }
        // A row whose amounts are all 0 or empty names no event and is passed over without a
        // message.
        if (!event) continue;
        const auto key = std::pair{*stock, event->date};
        if (auto earlier = eventSources_.find(key); earlier != eventSources_.end()) {
          ++counts_.repeatedRows;
          warn(where(index, record.line) + "warning: " + stockText(*stock) + " has an event on " +
               barTimeText(event->date, false) + " also at " + where(earlier->second.file, earlier->second.line) +
               "the last row wins");
        } else {
          ++counts_.events;
        }
        // Updated even on a repeat, so the next repeat names this row; the event kept is the last
        // one read.
        eventSources_[key] = {index, static_cast<std::uint32_t>(record.line)};
        changes_.events[*stock][event->date] = *event;
        break;
      }
      case ImportKind::Names: {
        const std::string name = trimmed(fields[static_cast<std::size_t>(layout.name)]);
        if (name.empty()) {
          badRow(index, record.line, "no name");
          continue;
        }
        changes_.names[*stock] = toGbk(name, encoding);
        break;
      }
      case ImportKind::Blocks: {
        const std::string block = trimmed(fields[static_cast<std::size_t>(layout.block)]);
        if (block.empty()) {
          badRow(index, record.line, "no block name");
          continue;
        }
        const std::string group =
            layout.group == kNoColumn ? std::string() : trimmed(fields[static_cast<std::size_t>(layout.group)]);
        const auto key = std::pair{toGbk(block, encoding), toGbk(group, encoding)};
        // A new pair takes the current size as its index, which is where push_back puts its entry.
        // For example, the third distinct pair gets index 2.
        auto [at, added] = blockIndex_.try_emplace(key, changes_.blocks.size());
        if (added) changes_.blocks.push_back({key.first, key.second, {}});
        auto& members = changes_.blocks[at->second].members;
        // A stock listed twice for one block is stored and counted once.
        if (std::find(members.begin(), members.end(), *stock) == members.end()) {
          members.push_back(*stock);
          ++counts_.blockMembers;
        }
        break;
      }
    }
  }
  return true;
}

void Importer::reportRepeats(StockId id, const std::vector<RepeatedRow>& repeats, bool withMinute) {
  for (const RepeatedRow& repeat : repeats) {
    ++counts_.repeatedRows;
    // The message points at the kept row and names the row it replaced.
    warn(where(repeat.later.file, repeat.later.line) + "warning: " + stockText(id) + " " +
         barTimeText(repeat.later.time, withMinute) + " also at " + where(repeat.earlier.file, repeat.earlier.line) +
         "the last row wins");
  }
}

bool Importer::flush(bool final) {
  std::vector<StockId> ids;
  for (const auto& entry : pending_) ids.push_back(entry.first);
  // Sorted so stocks are stored in code order rather than hash-map order, which keeps the messages
  // in the same order from run to run.
  std::sort(ids.begin(), ids.end());
  readSinceFlush_ = 0;
  for (StockId id : ids) {
    PendingStock& stock = pending_[id];
    // Daily bars are stored whole at every flush; storeBars de-duplicates them itself.
    if (!stock.daily.empty() && !storeBars(id, SeriesKind::Day, stock.daily, stock.dailyTimes)) return false;
    stock.daily.clear();
    if (stock.intraday.empty()) continue;
    // Moved out so that the held-back last day can be put back into stock.intraday below.
    std::vector<InputBar> rows = std::move(stock.intraday);
    stock.intraday.clear();
    std::vector<RepeatedRow> repeats;
    // fiveMinuteBars needs one row per time, so repeats are dropped first.
    keepLastOfEachTime(rows, repeats);
    reportRepeats(id, repeats, true);
    if (!final) {
      // The last day may go on in the next batch: its one-minute bars are summed with the rest.
      const std::int64_t lastDay = marketDayOf(rows.back().time);
      // The rows are sorted, so everything from firstOfDay on belongs to the last day. For
      // example, rows of the 5th and the 8th keep only the 8th's rows for the next flush. If all
      // rows are of one day, all of them wait and nothing is stored now.
      auto firstOfDay = std::find_if(rows.begin(), rows.end(),
                                     [lastDay](const InputBar& bar) { return marketDayOf(bar.time) == lastDay; });
      stock.intraday.assign(firstOfDay, rows.end());
      rows.erase(firstOfDay, rows.end());
    }
    std::vector<InputBar> bars;
    std::vector<RejectedRow> rejected;
    fiveMinuteBars(rows, bars, rejected);
    // Rows off the session grid count as bad rows; in strict mode that stops all writing from here
    // on.
    for (const RejectedRow& row : rejected) badRow(row.row.file, row.row.line, row.reason);
    if (!bars.empty() && !storeBars(id, SeriesKind::Min5, bars, stock.min5Times)) return false;
  }
  return true;
}

bool Importer::storeBars(StockId id, SeriesKind kind, std::vector<InputBar>& bars, std::vector<std::int32_t>& earlier) {
  const bool minutes = kind == SeriesKind::Min5;
  std::vector<RepeatedRow> repeats;
  // This is the only de-duplication for daily bars. After folding, five-minute bars already have
  // one bar per slot.
  keepLastOfEachTime(bars, repeats);
  reportRepeats(id, repeats, minutes);
  std::vector<std::int32_t> times;
  times.reserve(bars.size());
  for (const InputBar& bar : bars) {
    times.push_back(bar.time);
    // earlier holds the times stored by earlier flushes. A match means this bar replaces one
    // already merged, so it counts as a repeat rather than a new bar.
    if (std::binary_search(earlier.begin(), earlier.end(), bar.time)) {
      ++counts_.repeatedRows;
      warn(where(bar.file, bar.line) + "warning: " + stockText(id) + " " + barTimeText(bar.time, minutes) +
           " came earlier in the input; the last row wins");
    } else {
      ++counts_.bars;
    }
  }
  std::vector<std::int32_t> merged;
  // Both lists are ascending, so the union stays sorted for binary_search in later flushes.
  std::set_union(earlier.begin(), earlier.end(), times.begin(), times.end(), std::back_inserter(merged));
  earlier = std::move(merged);
  // Recorded even when nothing is written, so the counts and the code-list changes cover this
  // stock.
  changes_.stocksWithBars.insert(id);
  // A dry run, or a strict import with bad rows, stops here after counting.
  if (!writing()) return true;

  // Merged as the client merges a download: a bar of the input replaces the stored bar of its key.
  const std::string file = barFileOf(kind, id);
  BarSeries series(kind, id);
  series.load(folder_->readPath(file), id);
  ByteBuffer payload;
  // The payload begins with the first and last times of the bars; since bars is sorted, front and
  // back are those bounds. The bars follow in wire form.
  payload.appendU32(static_cast<std::uint32_t>(bars.front().time));
  payload.appendU32(static_cast<std::uint32_t>(bars.back().time));
  for (const InputBar& bar : bars) appendRecord(payload.bytes(), toWireBar(bar));
  series.feed(id, &payload);
  // The whole merged series is rewritten to the file, not just the new bars.
  const std::vector<KBar> stored = series.storedBars();
  if (!folder_->write(file, stored.data(), stored.size() * sizeof(KBar)))
    return fail("cannot write " + folder_->targetPath(file) + ": " + std::strerror(errno));
  if (kind == SeriesKind::Day && !stored.empty()) {
    QuoteSeed seed;
    seed.last = stored.back();
    // The quote seed comes from the newest stored bar. With only one bar there is no earlier day,
    // so its open stands in for the previous close.
    seed.previousClose = stored.size() > 1 ? stored[stored.size() - 2].close : stored.back().open;
    changes_.quotes[id] = seed;
  }
  return true;
}

}  // namespace

ImportResult importMarketFiles(const std::vector<std::string>& files, const ImportOptions& options,
                               const ImportMessages& messages) {
  Importer importer(options, messages);
  return importer.run(files);
}

std::string importSummary(const ImportResult& result) {
  const ImportCounts& c = result.counts;
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // Any outcome other than Written, Refused included, reads as "would import".
  std::string text = result.outcome == ImportOutcome::Written ? "imported " : "would import ";
  text += count(c.bars, "bar", "bars") + " of " + count(c.stocks, "stock", "stocks");
  if (c.newStocks > 0) text += " (" + std::to_string(c.newStocks) + " new in the code list)";
  if (c.events > 0) text += ", " + count(c.events, "ex-rights event", "ex-rights events");
  if (c.names > 0) text += ", " + count(c.names, "name", "names");
  if (c.blocks > 0)
    text += ", " + count(c.blocks, "block", "blocks") + " (" + count(c.blockMembers, "member", "members") + ")";
  if (c.idleRows > 0) text += ", " + count(c.idleRows, "day", "days") + " without trading left out";
  // Skipped rows are always shown, even when there are 0.
  text += ", skipped " + count(c.skippedRows, "row", "rows");
  if (c.repeatedRows > 0) text += " (" + count(c.repeatedRows, "row", "rows") + " replaced by a later row)";
  return text;
}

}  // namespace ostrel
