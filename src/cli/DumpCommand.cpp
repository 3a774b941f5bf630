// ostrel-cli dump: prints any file of the data directory readably and says what is wrong
// with a damaged one.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "cli/Commands.h"
#include "market/BlockFile.h"
#include "market/DataFile.h"
#include "market/F10Sections.h"
#include "market/FinanceFile.h"
#include "market/FinanceRecord.h"
#include "market/MarketTime.h"
#include "market/Records.h"
#include "platform/FileProblem.h"
#include "platform/TextCodec.h"

namespace ostrel::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a stored time into calendar fields through marketTime, then adds back the struct tm
// offsets (years since 1900, months from 0) so the text reads as a plain date and time.
std::string dateTime(std::int64_t t) {
  std::tm tm = marketTime(t);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// 0 past the end: the callers check the lengths they print.
std::uint32_t u32At(const Bytes& b, std::size_t offset) { return readLE<std::uint32_t>(b, offset).value_or(0); }

// Reports the records of a fixed size after a header; a tail shorter than a record is
// damage that readers ignore.
bool checkRecords(const Bytes& bytes, std::size_t header, std::size_t recordSize, const char* what) {
  // Without this test the subtraction below would wrap around for a file shorter than its header.
  if (bytes.size() < header) {
    std::printf("DAMAGED: %zu bytes, shorter than the %zu-byte header\n", bytes.size(), header);
    return false;
  }
  // With an 8-byte header and 30-byte records, 100 bytes give (100 - 8) / 30 = 3 records and a
  // tail of 2 bytes.
  const std::size_t tail = (bytes.size() - header) % recordSize;
  // The count is printed before the verdict, so a damaged file still shows how many whole records
  // it holds.
  std::printf("%zu %s of %zu bytes\n", (bytes.size() - header) / recordSize, what, recordSize);
  if (tail != 0) {
    std::printf("DAMAGED: %zu trailing bytes do not make a whole record (a truncated write?)\n", tail);
    return false;
  }
  return true;
}

// Reads the 32-bit values at offsets 0 and 4 as the file's begin and end times and prints each one
// both raw and as a date.
void printRange(const Bytes& bytes) {
  std::printf("begin %u (%s), end %u (%s)\n", u32At(bytes, 0), dateTime(u32At(bytes, 0)).c_str(), u32At(bytes, 4),
              dateTime(u32At(bytes, 4)).c_str());
}

// The code list is an 8-byte range header followed by fixed-size entries; every whole entry is
// listed even when the tail is damaged, and the verdict from checkRecords decides the result.
bool dumpCodeList(const Bytes& bytes) {
  bool ok = checkRecords(bytes, 8, sizeof(CodeListEntry), "stocks");
  if (bytes.size() >= 8) printRange(bytes);
  // The bound o + size <= bytes.size() keeps each record inside the buffer before it is
  // dereferenced, so a partial tail is reported but never read.
  for (std::size_t o = 8; o + sizeof(CodeListEntry) <= bytes.size(); o += sizeof(CodeListEntry)) {
    auto entry = *readRecord<CodeListEntry>(bytes.data(), bytes.size(), o);
    std::printf("%s%s %s%s\n", marketLettersText(entry.id).c_str(), codeText(entry.id).c_str(),
                gbkToUtf8(codeListName(entry)).c_str(), isIndex(entry.id) ? "  (index)" : "");
  }
  return ok;
}

// Same layout as the code list: an 8-byte range header, then fixed rows; the column header prints
// even when there are no rows.
bool dumpQuoteTable(const Bytes& bytes) {
  bool ok = checkRecords(bytes, 8, sizeof(QuoteTableRow), "rows");
  if (bytes.size() >= 8) printRange(bytes);
  std::printf("%-9s %-19s %9s %9s %9s %9s %9s %12s %14s\n", "stock", "time", "prev", "open", "high", "low", "last",
              "volume", "amount");
  for (std::size_t o = 8; o + sizeof(QuoteTableRow) <= bytes.size(); o += sizeof(QuoteTableRow)) {
    auto r = *readRecord<QuoteTableRow>(bytes.data(), bytes.size(), o);
    std::printf("%s%s %s %9.3f %9.3f %9.3f %9.3f %9.3f %12.0f %14.0f\n", marketLettersText(r.id).c_str(),
                codeText(r.id).c_str(), dateTime(r.time).c_str(), r.previousClose, r.open, r.high, r.low, r.last,
                r.volume, r.amount);
  }
  return ok;
}

// Bar files have no header, so records start at offset 0; a bar out of time order fails the dump,
// while a bar whose high and low do not enclose open and close is only flagged.
bool dumpBars(const Bytes& bytes) {
  bool ok = checkRecords(bytes, 0, sizeof(KBar), "bars");
  std::printf("%-19s %9s %9s %9s %9s %12s %14s\n", "time", "open", "high", "low", "close", "volume", "amount");
  // Starting below every real time lets any first bar pass the order test, except one stamped
  // INT32_MIN itself.
  std::int32_t previous = INT32_MIN;
  for (std::size_t o = 0; o + sizeof(KBar) <= bytes.size(); o += sizeof(KBar)) {
    auto bar = *readRecord<KBar>(bytes.data(), bytes.size(), o);
    // The 1e-4 slack absorbs float rounding: with open 10.00005 and high 10.0, 10.0 >= 10.00005 -
    // 0.0001 still holds.
    const bool shape = bar.high >= bar.low && bar.high >= std::max(bar.open, bar.close) - 1e-4f &&
                       bar.low <= std::min(bar.open, bar.close) + 1e-4f;
    std::printf("%s %9.3f %9.3f %9.3f %9.3f %12.0f %14.0f%s%s\n", dateTime(bar.time).c_str(), bar.open, bar.high,
                bar.low, bar.close, bar.volume, bar.amount, bar.time <= previous ? "  <- out of order" : "",
                shape ? "" : "  <- high/low do not hold open and close");
    // Only the order test changes the result; a bad shape is shown but does not make the file
    // damaged.
    if (bar.time <= previous) ok = false;
    // Updated even after an out-of-order bar, so each bar is compared with the one just before it,
    // not with the latest time seen.
    previous = bar.time;
  }
  return ok;
}

// A tick file is one QuoteSnapshot followed by TickRecords; without the whole snapshot nothing at
// all is printed.
bool dumpTicks(const Bytes& bytes) {
  if (bytes.size() < sizeof(QuoteSnapshot)) {
    std::printf("DAMAGED: %zu bytes, shorter than the %zu-byte snapshot\n", bytes.size(), sizeof(QuoteSnapshot));
    return false;
  }
  auto q = *readRecord<QuoteSnapshot>(bytes.data(), bytes.size(), 0);
  std::printf("snapshot %s%s at %s: prev %.3f open %.3f high %.3f low %.3f last %.3f volume %.0f amount %.0f\n",
              marketLettersText(q.id).c_str(), codeText(q.id).c_str(), dateTime(q.time).c_str(), q.previousClose,
              q.open, q.high, q.low, q.last, q.volume, q.amount);
  // Asks print from the fifth level down to the first and bids from the first up to the fifth, so
  // ask1 and bid1 meet in the middle like an order book.
  for (int level = 4; level >= 0; --level)
    std::printf("  ask%d %.3f x %.0f\n", level + 1, q.askPrice[level], q.askVolume[level]);
  for (int level = 0; level < 5; ++level)
    std::printf("  bid%d %.3f x %.0f\n", level + 1, q.bidPrice[level], q.bidVolume[level]);
  // The snapshot serves as the header here, so the ticks are counted from its end.
  bool ok = checkRecords(bytes, sizeof(QuoteSnapshot), sizeof(TickRecord), "ticks");
  for (std::size_t o = sizeof(QuoteSnapshot); o + sizeof(TickRecord) <= bytes.size(); o += sizeof(TickRecord)) {
    auto t = *readRecord<TickRecord>(bytes.data(), bytes.size(), o);
    std::printf("%s %9.3f %12.0f %14.0f  bid %.3f x %.0f  ask %.3f x %.0f\n", dateTime(t.time).c_str(), t.last,
                t.volume, t.amount, t.bidPrice, t.bidVolume, t.askPrice, t.askVolume);
  }
  return ok;
}

// pwr.dat has a variable length: a 12-byte header (range, then a stock count at offset 8), then
// for each stock an id, an event count and that many ExRightsRecords.
bool dumpExRights(const Bytes& bytes) {
  if (bytes.size() < 12) {
    std::printf("DAMAGED: %zu bytes, shorter than the 12-byte header\n", bytes.size());
    return false;
  }
  printRange(bytes);
  const auto stocks = static_cast<std::int32_t>(u32At(bytes, 8));
  std::printf("%d stocks\n", stocks);
  std::size_t o = 12;
  for (std::int32_t s = 0; s < stocks; ++s) {
    // Compares the bytes left after o with the 8-byte block head, since the stock count comes from
    // the file and can promise more blocks than exist.
    if (bytes.size() - o < 8) {
      std::printf("DAMAGED: stock block %d of %d is cut short\n", s + 1, stocks);
      return false;
    }
    const StockId id = u32At(bytes, o);
    const auto count = static_cast<std::int32_t>(u32At(bytes, o + 4));
    o += 8;
    std::printf("%s%s: %d events\n", marketLettersText(id).c_str(), codeText(id).c_str(), count);
    for (std::int32_t r = 0; r < count; ++r) {
      // This result is checked, unlike the fixed-size dumpers, because the event count from the
      // file can run past the end.
      auto e = readRecord<ExRightsRecord>(bytes.data(), bytes.size(), o);
      if (!e) {
        std::printf("DAMAGED: event %d of %s%s is cut short\n", r + 1, marketLettersText(id).c_str(),
                    codeText(id).c_str());
        return false;
      }
      o += sizeof(ExRightsRecord);
      std::printf("  %s bonus %.4f rights %.4f at %.3f cash %.4f\n", dateTime(e->date).c_str(), e->bonusShares,
                  e->rightsShares, e->rightsPrice, e->cashDividend);
    }
  }
  // Bytes left over are only a note; the function still returns true.
  if (o != bytes.size()) std::printf("note: %zu bytes after the last stock block\n", bytes.size() - o);
  return true;
}

// The header must be whole before decoding; a failed decode is reported by printing both the magic
// and record size found and the ones expected.
bool dumpFinance(const Bytes& bytes) {
  using F = FinanceFile;
  if (bytes.size() < F::kRecordsOffset) {
    std::printf("DAMAGED: %zu bytes, shorter than the %zu-byte header\n", bytes.size(), F::kRecordsOffset);
    return false;
  }
  printRange(bytes);
  const auto file = decodeFinanceFilePrefix(bytes);
  if (!file) {
    std::printf("DAMAGED: magic 0x%08X and record size %u, expected 0x%08X and %zu\n", u32At(bytes, F::kMagicOffset),
                u32At(bytes, F::kRecordSizeOffset), F::kMagic, FinanceRecord::kSize);
    return false;
  }
  // The records printed below come from the decoded file; this call only counts them and judges
  // the tail.
  bool ok = checkRecords(bytes, F::kRecordsOffset, FinanceRecord::kSize, "records");
  for (const FinanceRecord& r : file->records) {
    // Shares print in units of 万 (ten thousand); the report date keeps only the first 10
    // characters of dateTime, and a date of zero or less prints as "-".
    std::printf("%s%s report %s  shares %.0f万 (float %.0f万)  assets %.0f  liabilities %.0f  income %.0f  "
                "net profit %.0f  EPS %.3f  NAV/share %.3f  ROE %.2f%%\n",
                marketLettersText(r.stockId()).c_str(), r.code().c_str(),
                r.reportDate() > 0 ? dateTime(r.reportDate()).substr(0, 10).c_str() : "-",
                r.floatAt(FinanceRecord::kTotalShares), r.floatAt(FinanceRecord::kCirculatingShares),
                r.floatAt(FinanceRecord::kTotalAssets), r.totalLiabilities(), r.floatAt(FinanceRecord::kMainIncome),
                r.floatAt(FinanceRecord::kNetProfit), r.floatAt(FinanceRecord::kEarningsPerShare),
                r.floatAt(FinanceRecord::kNetAssetsPerShare), r.floatAt(FinanceRecord::kReturnOnNetAssets));
  }
  return ok;
}

// A failed prefix decode is reported as a header that is too short.
bool dumpBlocks(const Bytes& bytes) {
  const auto file = decodeBlockFilePrefix(bytes);
  if (!file) {
    std::printf("DAMAGED: %zu bytes, shorter than the %zu-byte header\n", bytes.size(), BlockFile::kBlocksOffset);
    return false;
  }
  const BlockData* data = &file->data;
  printRange(bytes);
  // The block count announced in the header is compared with the blocks actually decoded; a
  // mismatch marks damage, but the listing still continues.
  const auto announced = static_cast<std::int32_t>(u32At(bytes, BlockFile::kBlockCountOffset));
  bool ok = true;
  if (static_cast<std::int32_t>(data->blocks.size()) != announced) {
    std::printf("DAMAGED: %d blocks announced, %zu present\n", announced, data->blocks.size());
    ok = false;
  }
  // Members are tallied per block once, so each block looks up its count instead of rescanning;
  // operator[] gives 0 for a block that has no members.
  std::map<std::int32_t, int> members;
  for (const auto& m : data->members) ++members[m.block];
  for (const auto& block : data->blocks) {
    // Heading blocks print bracketed and without a count; the other blocks print indented with
    // their member count.
    if (isBlockHeading(block.id)) {
      std::printf("[%08X] %s\n", static_cast<unsigned>(block.id), gbkToUtf8(block.name).c_str());
    } else {
      std::printf("  %08X %s: %d stocks\n", static_cast<unsigned>(block.id), gbkToUtf8(block.name).c_str(),
                  members[block.id]);
    }
  }
  std::printf("%zu member records\n", data->members.size());
  return ok;
}

// A text file of "id;time" lines; a line whose id does not parse is reported but does not fail the
// dump, so this always returns true.
bool dumpUserStocks(const Bytes& bytes) {
  std::string text(bytes.begin(), bytes.end());
  std::size_t line = 0, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    // Stepping past the newline means a final newline ends the loop, so no empty last line is
    // reported.
    start = end + 1;
    ++line;
    unsigned long id = 0;
    long long added = 0;
    // The time is optional: for the line "7", sscanf returns 1, added stays 0, and the time prints
    // as "-".
    if (std::sscanf(entry.c_str(), "%lu;%lld", &id, &added) < 1) {
      std::printf("line %zu: \"%s\" is not \"id;time\"\n", line, entry.c_str());
      continue;
    }
    std::printf("%s%s added %s\n", marketLettersText(static_cast<StockId>(id)).c_str(),
                codeText(static_cast<StockId>(id)).c_str(), added > 0 ? dateTime(added).c_str() : "-");
  }
  return true;
}

// An 8-byte range header, then text that is split into sections; when no section is found, the
// whole text prints as one piece.
bool dumpF10(const Bytes& bytes) {
  if (bytes.size() < 8) {
    std::printf("DAMAGED: %zu bytes, shorter than the 8-byte header\n", bytes.size());
    return false;
  }
  printRange(bytes);
  std::string text(reinterpret_cast<const char*>(bytes.data()) + 8, bytes.size() - 8);
  auto sections = splitF10Sections(text);
  std::printf("%zu bytes of text, %zu sections\n", text.size(), sections.size());
  if (sections.empty()) std::printf("%s\n", gbkToUtf8(text).c_str());
  for (const auto& s : sections) std::printf("== %s ==\n%s\n", gbkToUtf8(s.name).c_str(), gbkToUtf8(s.text).c_str());
  return true;
}

// The size test comes first, so compare is never given a start position before the beginning of
// the text.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Picks the format by file name alone, the first matching entry wins, and the file is read only
// after a match, so an unknown name exits with kUsageError without being opened.
int runDump(const std::string& path) {
  // Keeps only what follows the last '/', or the whole path when there is none:
  // "/data/sh/600000.day" gives "600000.day", which matches ".day".
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::pair<std::string, std::function<bool(const Bytes&)>> formats[] = {
      {"codelist.dat", dumpCodeList}, {"reportprice.dat", dumpQuoteTable}, {"pwr.dat", dumpExRights},
      {"finance.fin", dumpFinance},   {"groups.blk", dumpBlocks},          {"usrstock.dat", dumpUserStocks},
      {".day", dumpBars},             {".mn5", dumpBars},                  {".fbl", dumpTicks},
      {".f10", dumpF10},
  };
  for (const auto& [suffix, dump] : formats) {
    // Names without a leading dot must match exactly, so "oldcodelist.dat" matches nothing.
    if (name != suffix && !(suffix[0] == '.' && endsWith(name, suffix))) continue;
    auto bytes = readWholeFile(path);
    if (!bytes) {
      std::fprintf(stderr, "dump: cannot read %s: %s\n", path.c_str(), readProblem(path, "unreadable").c_str());
      return kFailed;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes->size());
    // A damaged file is still printed as far as possible, but the dump then exits with kFailed.
    return dump(*bytes) ? 0 : kFailed;
  }
  std::fprintf(stderr, "dump: %s is not a file of the data directory this tool knows (by its name)\n", path.c_str());
  return kUsageError;
}

}  // namespace

namespace {
// The path lives in a shared_ptr so that the option binding and the callback share one string that
// outlives this function; exitCode must outlive the parse that runs the callback.
void addDumpCommand(CLI::App& app, int& exitCode) {
  auto path = std::make_shared<std::string>();
  CLI::App* dump = app.add_subcommand("dump", "print a data file readably (exit 1 when it is damaged)");
  dump->add_option("FILE", *path, "codelist.dat, reportprice.dat, *.day, *.mn5, *.fbl, pwr.dat, finance.fin, "
                                  "groups.blk, usrstock.dat or *.f10")
      ->required();
  dump->callback([path, &exitCode] { exitCode = runDump(*path); });
}

}  // namespace

// Registers the command during static initialisation; the stored value itself is never read.
[[maybe_unused]] const bool registered = registerCommand(&addDumpCommand);

}  // namespace ostrel::cli
