#include "server/demo/MarketWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "market/BarSeries.h"
#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/DataPaths.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/QuoteTable.h"
#include "net/PreparedSource.h"
#include "net/RequestCodes.h"
#include "platform/TextCodec.h"
#include "server/demo/DemoMarket.h"

namespace ostrel::demo {
namespace {

constexpr std::uint32_t kFinanceMagic = 0x223FD90C;
constexpr std::size_t kBlockNameBytes = 40;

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
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && written == size && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

MarketWriter::MarketWriter(std::string dataDir, std::uint32_t begin, std::uint32_t end)
    : dir_(std::move(dataDir)), begin_(begin), end_(end) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

bool MarketWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = "cannot write " + what;
  return false;
}

// The client's path builders name every file; only their root is ours.
std::string MarketWriter::pathOf(const std::string& clientPath) const {
  return dir_ + clientPath.substr(dataRoot().size());
}

bool MarketWriter::prepare() {
  std::string partial;
  for (std::size_t slash = 0; (slash = dir_.find('/', slash + 1)) != std::string::npos;) {
    partial = dir_.substr(0, slash);
    makeDirectory(partial);
  }
  if (!makeDirectory(dir_)) return fail(dir_);
  for (const std::string& sub : {dayDir(), min5Dir(), tickDir(), f10Dir(), xdrDir()}) {
    if (!makeDirectory(pathOf(sub))) return fail(pathOf(sub));
  }
  return true;
}

bool MarketWriter::writeBars(StockId id, const std::vector<KBar>& daily, const std::vector<KBar>& fiveMinute) {
  const std::pair<SeriesKind, const std::vector<KBar>*> series[] = {{SeriesKind::Day, &daily},
                                                                     {SeriesKind::Min5, &fiveMinute}};
  for (const auto& [kind, bars] : series) {
    const std::string path = pathOf(kind == SeriesKind::Day ? dayFile(id) : min5File(id));
    if (bars->empty()) continue;
    ByteBuffer payload = payloadOf(static_cast<std::uint32_t>(bars->front().time), static_cast<std::uint32_t>(bars->back().time));
    for (const KBar& bar : *bars) appendRecord(payload.bytes(), toWire(bar));
    // The client's series converts and orders the bars exactly as it stores a download.
    BarSeries series(kind, id);
    if (!series.feed(id, &payload)) return fail(path);
    const std::vector<KBar> stored = series.bars();
    if (!writeUnsynced(path, stored.data(), stored.size() * sizeof(KBar))) return fail(path);
  }
  return true;
}

bool MarketWriter::writeTicks(const QuoteSnapshot& snapshot, const std::vector<TickRecord>& ticks) {
  std::vector<std::uint8_t> out;
  out.reserve(sizeof snapshot + ticks.size() * sizeof(TickRecord));
  appendRecord(out, snapshot);
  appendRecords(out, std::span<const TickRecord>(ticks));
  const std::string path = pathOf(tickFile(snapshot.id));
  return writeUnsynced(path, out.data(), out.size()) || fail(path);
}

bool MarketWriter::writeCompanyText(StockId id, const std::string& utf8Text) {
  std::vector<std::uint8_t> out;
  appendLE(out, begin_);
  appendLE(out, end_);
  const std::string gbk = utf8ToGbk(utf8Text);
  out.insert(out.end(), gbk.begin(), gbk.end());
  const std::string path = pathOf(f10File(id));
  return writeUnsynced(path, out.data(), out.size()) || fail(path);
}

bool MarketWriter::syncAll() {
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(dir_);
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok || fail(dir_);
}

bool MarketWriter::writeQuoteTable(const std::vector<QuoteTableRow>& rows) {
  ByteBuffer payload = payloadOf(begin_, end_);
  for (const auto& row : rows) appendRecord(payload.bytes(), toWire(row));
  QuoteTable table;
  const std::string path = pathOf(quoteTablePath());
  return (table.feed(0, &payload) && table.save(path)) || fail(path);
}

bool MarketWriter::writeExRights(const std::map<StockId, std::vector<ExRightsRecord>>& events) {
  ByteBuffer payload = payloadOf(begin_, end_);
  for (const auto& [id, list] : events) {
    const ExRightsHeader header = exRightsHeaderOf(id);
    payload.append(header.data(), header.size());
    appendRecords(payload.bytes(), std::span<const ExRightsRecord>(list));
  }
  ExRightsManager manager;
  manager.merge(&payload);
  const std::string path = pathOf(exRightsPath());
  return manager.save(path) || fail(path);
}

bool MarketWriter::writeFinance(const std::vector<std::array<std::uint8_t, kFinanceRecordSize>>& records) {
  ByteBuffer payload = payloadOf(begin_, end_);
  appendLE(payload.bytes(), kFinanceMagic);
  appendLE(payload.bytes(), static_cast<std::uint32_t>(kFinanceRecordSize));
  for (const auto& record : records) payload.append(record.data(), record.size());
  const std::string path = pathOf(financePath());
  FinanceManager manager;
  manager.load(path);  // absent: it only learns where to save
  return (manager.merge(payload) && manager.save()) || fail(path);
}

bool MarketWriter::writeBlocks(const BlockSet& blocks) {
  ByteBuffer payload = payloadOf(begin_, end_);
  const auto blockCount = static_cast<std::int32_t>(blocks.blocks.size());
  appendLE(payload.bytes(), blockCount);
  for (const auto& block : blocks.blocks) {
    appendLE(payload.bytes(), block.id);
    char name[kBlockNameBytes] = {};
    const std::string gbk = utf8ToGbk(block.name);
    std::memcpy(name, gbk.data(), std::min(gbk.size(), kBlockNameBytes - 1));
    payload.append(name, sizeof name);
  }
  const auto memberCount = static_cast<std::int32_t>(blocks.members.size());
  appendLE(payload.bytes(), memberCount);
  for (const auto& [stock, block] : blocks.members) {
    appendLE(payload.bytes(), stock);
    appendLE(payload.bytes(), block);
  }
  const std::string path = pathOf(blocksPath());
  const std::size_t expected = payload.size();
  BlockManager manager;
  manager.load(path);  // absent: it only learns where to write the download
  PreparedSource reply(std::move(payload));
  if (!manager.update(reply)) return fail(path);
  // The manager reports success even when its write failed, so the file is checked.
  const auto written = readWholeFile(path);
  return (written && written->size() == expected) || fail(path);
}

bool MarketWriter::writeIndexStatus(const std::vector<std::uint8_t>& payload) {
  const std::string path = dir_ + "/" + kIndexStatusFileName;
  return writeWholeFile(path, payload.data(), payload.size()) || fail(path);
}

bool MarketWriter::writeCodeList(const std::vector<std::pair<StockId, std::string>>& stocks) {
  ByteBuffer payload = payloadOf(begin_, end_);
  for (const auto& [id, name] : stocks) {
    CodeListEntry entry{};
    entry.id = id;
    const std::string gbk = utf8ToGbk(name);
    std::memcpy(entry.name, gbk.data(), std::min(gbk.size(), sizeof entry.name));
    appendRecord(payload.bytes(), entry);
  }
  const std::string path = pathOf(codeListPath());
  CodeList list(nullptr);
  list.load(path);  // absent: it only learns where to save
  PreparedSource reply(std::move(payload));
  return (list.update(reply) && list.save()) || fail(path);
}

}  // namespace ostrel::demo
