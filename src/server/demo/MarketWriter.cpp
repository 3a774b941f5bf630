/*
 * Writes generated market data under the directory of a DataTree. Most write methods build a
 * payload that begins with a begin/end range header and then holds wire records, hand it to the
 * client class or codec that owns that file, and save what that class produces. Any failure goes
 * through fail(), which keeps the first failing path in error_ and returns false, so every writer
 * can end in `ok || fail(path)`. prepare() must succeed before any other write, since the writers
 * do not create directories themselves.
 */
#include "server/demo/MarketWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "market/BarSeries.h"
#include "market/BlockFile.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/ExRightsFile.h"
#include "market/ExRightsManager.h"
#include "market/FinanceFile.h"
#include "market/FinanceManager.h"
#include "market/QuoteTable.h"
#include "net/PreparedSource.h"
#include "net/RequestCodes.h"
#include "platform/TextCodec.h"

namespace ostrel::demo {
namespace {

// The range header that each download payload starts with: begin, then end, as 32-bit values;
// callers append records right after it.
ByteBuffer payloadOf(std::uint32_t begin, std::uint32_t end) {
  ByteBuffer payload;
  payload.appendU32(begin);
  payload.appendU32(end);
  return payload;
}

// Per-stock files are many and small: each is written to a temporary name and renamed,
// as the client's writers do, but without a sync of its own; syncAll() makes them
// durable together before the code list marks the market complete.
bool writeUnsynced(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".tmp";
  // O_TRUNC means a temporary left behind by an earlier failed run is overwritten rather than
  // appended to.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t written = 0;
  // write() may write fewer bytes than asked, so the loop continues from where the last call
  // stopped.
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    // Zero or an error other than EINTR ends the loop with written short of size, which makes ok
    // false below.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // close() runs even after a short write, and because && short-circuits, rename() only happens
  // once every byte is written and the close succeeded; until then the destination keeps its
  // previous content.
  const bool ok = ::close(fd) == 0 && written == size && ::rename(temporary.c_str(), path.c_str()) == 0;
  // Also covers a failed rename, so no temporary is left beside the real file.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

MarketWriter::MarketWriter(DataTree tree, std::uint32_t begin, std::uint32_t end)
    : tree_(std::move(tree)), begin_(begin), end_(end) {}

// Only the first failure is kept, so error() names the first file that could not be written even
// if later writes also fail.
bool MarketWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = "cannot write " + what;
  return false;
}

bool MarketWriter::prepare() { return tree_.ensureDirectories() || fail(tree_.root()); }

// The daily and five-minute series follow the same path; an empty series is skipped, and any file
// already at its path is left as it was.
bool MarketWriter::writeBars(StockId id, const std::vector<KBar>& daily, const std::vector<KBar>& fiveMinute) {
  const std::pair<SeriesKind, const std::vector<KBar>*> series[] = {{SeriesKind::Day, &daily},
                                                                     {SeriesKind::Min5, &fiveMinute}};
  for (const auto& [kind, bars] : series) {
    const std::string path = kind == SeriesKind::Day ? tree_.dayFile(id) : tree_.min5File(id);
    if (bars->empty()) continue;
    // The header range here is the first and last bar time, not begin_/end_.
    ByteBuffer payload = payloadOf(static_cast<std::uint32_t>(bars->front().time), static_cast<std::uint32_t>(bars->back().time));
    for (const KBar& bar : *bars) appendRecord(payload.bytes(), toWire(bar));
    // The client's series converts and orders the bars exactly as it stores a download.
    BarSeries series(kind, id);
    if (!series.feed(id, &payload)) return fail(path);
    const std::vector<KBar> stored = series.bars();
    // The file is the raw array of KBar structs as BarSeries holds them, with no header of its
    // own.
    if (!writeUnsynced(path, stored.data(), stored.size() * sizeof(KBar))) return fail(path);
  }
  return true;
}

bool MarketWriter::writeTicks(const QuoteSnapshot& snapshot, const std::vector<TickRecord>& ticks) {
  std::vector<std::uint8_t> out;
  // The file is one snapshot followed directly by the ticks, with no range header.
  out.reserve(sizeof snapshot + ticks.size() * sizeof(TickRecord));
  appendRecord(out, snapshot);
  appendRecords(out, std::span<const TickRecord>(ticks));
  const std::string path = tree_.tickFile(snapshot.id);
  return writeUnsynced(path, out.data(), out.size()) || fail(path);
}

bool MarketWriter::writeCompanyText(StockId id, const std::string& utf8Text) {
  std::vector<std::uint8_t> out;
  appendLE(out, begin_);
  appendLE(out, end_);
  // The text follows the range header directly, with no length or terminator.
  const std::string gbk = utf8ToGbk(utf8Text);
  out.insert(out.end(), gbk.begin(), gbk.end());
  const std::string path = tree_.f10File(id);
  return writeUnsynced(path, out.data(), out.size()) || fail(path);
}

bool MarketWriter::syncAll() {
  const int fd = ::open(tree_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(tree_.root());
  // syncfs flushes the whole file system that holds the root, so it also covers every file written
  // by writeUnsynced. The result of close() is ignored; only syncfs decides success.
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok || fail(tree_.root());
}

bool MarketWriter::writeQuoteTable(const std::vector<QuoteTableRow>& rows) {
  ByteBuffer payload = payloadOf(begin_, end_);
  for (const auto& row : rows) appendRecord(payload.bytes(), toWire(row));
  QuoteTable table;
  const std::string path = tree_.quoteTablePath();
  return (table.feed(0, &payload) && table.save(path)) || fail(path);
}

bool MarketWriter::writeExRights(const std::map<StockId, std::vector<ExRightsRecord>>& events) {
  ExRightsFile download{begin_, end_, {}};
  // Iterating a std::map gives the stocks in ascending StockId order.
  for (const auto& [id, list] : events) download.stocks.push_back({id, list});
  ByteBuffer payload;
  payload.bytes() = encodeExRightsPayload(download);
  ExRightsManager manager;
  manager.merge(&payload);
  const std::string path = tree_.exRightsPath();
  return manager.save(path) || fail(path);
}

bool MarketWriter::writeFinance(const std::vector<FinanceRecord>& records) {
  ByteBuffer payload;
  payload.bytes() = encodeFinanceFile(FinanceFile{begin_, end_, records});
  // The manager keeps the records in key order, as the client saves them.
  const std::string path = tree_.financePath();
  FinanceManager manager(path);
  return (manager.merge(payload) && manager.save()) || fail(path);
}

// Block names are converted to GBK; blocks and members keep the order they have in the BlockSet.
bool MarketWriter::writeBlocks(const BlockSet& blocks) {
  // groups.blk is the download as the client stored it.
  BlockFile file{begin_, end_, {}};
  for (const auto& block : blocks.blocks) file.data.blocks.push_back(BlockRecord{block.id, utf8ToGbk(block.name)});
  for (const auto& [stock, block] : blocks.members) file.data.members.push_back(BlockMember{stock, block});
  const std::vector<std::uint8_t> bytes = encodeBlockFile(file);
  const std::string path = tree_.blocksPath();
  return writeWholeFile(path, bytes.data(), bytes.size()) || fail(path);
}

bool MarketWriter::writeIndexStatus(const IndexStatus& status) {
  const std::vector<std::uint8_t> bytes = encodeIndexStatus(status);
  const std::string path = tree_.indexStatusPath();
  return writeWholeFile(path, bytes.data(), bytes.size()) || fail(path);
}

bool MarketWriter::writeCodeList(const std::vector<std::pair<StockId, std::string>>& stocks) {
  ByteBuffer payload = payloadOf(begin_, end_);
  for (const auto& [id, name] : stocks) {
    // Zero-initialisation pads names shorter than the field with zero bytes.
    CodeListEntry entry{};
    entry.id = id;
    const std::string gbk = utf8ToGbk(name);
    // A GBK name longer than the field is cut at the field size and then has no terminating zero.
    std::memcpy(entry.name, gbk.data(), std::min(gbk.size(), sizeof entry.name));
    appendRecord(payload.bytes(), entry);
  }
  const std::string path = tree_.codeListPath();
  CodeList list(nullptr);
  list.load(path);  // absent: it only learns where to save
  // The payload is wrapped as a reply, so CodeList takes it in as it would a received download.
  PreparedSource reply(std::move(payload));
  return (list.update(reply) && list.save()) || fail(path);
}

}  // namespace ostrel::demo
