/*
 * Keeps the latest quote row of every stock in a map keyed by stock id, stored in a file of an
 * 8-byte time header followed by fixed-size rows. request queues a download. feed replaces the
 * whole map from the reply and marks it dirty and changed. save writes the header and rows back,
 * but only when the table is dirty. Every access to the rows holds mutex_, so a reader sees either
 * the old table or the new one.
 */
#include "market/QuoteTable.h"

#include <cstring>
#include <vector>

#include "market/DataFile.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr StockId kShenzhenIds = 0x1000000;
constexpr std::uint32_t kMainBoardPrefix = 0x60;  // codes 60xxxx

}  // namespace

QuoteTable::QuoteTable() : DataSeries(SeriesKind::QuoteTable, 0) {}

QuoteTable::~QuoteTable() { detachFromDownloads(); }

bool QuoteTable::load(const std::string& path, StockId) {
  auto bytes = readWholeFile(path);
  std::lock_guard lock(mutex_);
  filePath_ = path;
  // The path is stored even when the read fails, so a later save with an empty path still writes
  // to it.
  if (!bytes || bytes->size() < kHeaderSize) return false;
  firstTime_ = readLE<std::int32_t>(*bytes, 0).value_or(0);
  lastTime_ = readLE<std::int32_t>(*bytes, 4).value_or(0);
  // Rows are read until readRecord fails, so a trailing partial row is ignored. For a duplicate
  // id, emplace keeps the first row.
  for (std::size_t offset = kHeaderSize;; offset += sizeof(QuoteTableRow)) {
    auto row = readRecord<QuoteTableRow>(bytes->data(), bytes->size(), offset);
    if (!row) break;
    rows_.emplace(row->id, *row);
  }
  count_ = static_cast<int>(rows_.size());
  return true;
}

bool QuoteTable::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!dirty_) return false;
  if (!path.empty()) filePath_ = path;
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + rows_.size() * sizeof(QuoteTableRow));
  appendLE(out, firstTime_);
  appendLE(out, lastTime_);
  for (const auto& [id, row] : rows_) appendRecord(out, row);
  if (!writeWholeFile(filePath_, out.data(), out.size())) return false;
  dirty_ = false;
  return true;
}

bool QuoteTable::request(bool) {
  // Only one download is outstanding at a time; feed clears pending_ when the reply arrives.
  if (pending_.load()) return false;
  trace("->下载报价表数据\n");
  const auto begin = static_cast<std::uint32_t>(lastTime());
  // The requested range runs from the stored last time to kFutureMargin past the service's current
  // time.
  const auto end = static_cast<std::uint32_t>(serviceNow() + kFutureMargin);
  return queueDownload(REQ_QUOTE_TABLE, begin, end);
}

bool QuoteTable::feed(StockId, const ByteBuffer* payload) {
  // The reply is the complete table: without its prefix there is nothing to replace with.
  if (payload == nullptr || payload->size() < kPayloadPrefixSize) return false;
  std::lock_guard lock(mutex_);
  firstTime_ = static_cast<std::int32_t>(*payload->u32At(0));
  lastTime_ = static_cast<std::int32_t>(*payload->u32At(4));
  // The old rows are cleared under the same lock, so the reply replaces the table instead of
  // merging into it.
  rows_.clear();
  for (std::size_t offset = kPayloadPrefixSize;; offset += sizeof(WireQuoteTableRow)) {
    auto wire = readRecord<WireQuoteTableRow>(payload->data(), payload->size(), offset);
    if (!wire) break;
    rows_.emplace(wire->id, toQuoteTableRow(*wire));
  }
  count_ = static_cast<int>(rows_.size());
  dirty_ = true;
  pending_.store(false);
  changed_.store(true);
  return true;
}

std::optional<QuoteTableRow> QuoteTable::rowOf(StockId id) const {
  std::lock_guard lock(mutex_);
  auto it = rows_.find(id);
  if (it == rows_.end()) return std::nullopt;
  return it->second;
}

void QuoteTable::forEachRow(const std::function<void(const QuoteTableRow&)>& visit) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, row] : rows_) visit(row);
}

AdvancersDecliners QuoteTable::advancersDecliners(StockId indexId) const {
  AdvancersDecliners counts;
  // An index id at or above kShenzhenIds gives zero for every count.
  if (indexId >= kShenzhenIds) return counts;
  std::lock_guard lock(mutex_);
  for (const auto& [id, row] : rows_) {
    // Bits 16..23 of the id must equal 0x60 (codes 60xxxx), so for example id 0x600000 is counted.
    if (id >= kShenzhenIds || ((id >> 16) & 0xFF) != kMainBoardPrefix) continue;
    if (row.last > row.previousClose) {
      ++counts.up;
    } else if (row.last < row.previousClose) {
      ++counts.down;
    } else {
      ++counts.flat;
    }
  }
  return counts;
}

QuoteSnapshot quoteSnapshotOf(const QuoteTableRow& row) {
  // Fields the row lacks, including the bid and ask levels, stay zero from value initialisation.
  QuoteSnapshot s{};
  s.time = row.time;
  s.id = row.id;
  s.previousClose = row.previousClose;
  s.open = row.open;
  s.high = row.high;
  s.low = row.low;
  s.last = row.last;
  s.volume = row.volume;
  s.amount = row.amount;
  return s;
}

}  // namespace ostrel
