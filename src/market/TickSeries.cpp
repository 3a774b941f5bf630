/*
 * Holds one stock's trade reports for the current day together with its latest quote snapshot.
 * They are filled from the stored file by load or from a server reply by feed, and save writes
 * them back. Every change to ticks_ happens under mutex_ and is followed by updateStateLocked, so
 * count_, firstTime_ and lastTime_ stay in step. request queues a download starting at the last
 * tick held; feed takes the reply, sets dirty_ and changed_, clears pending_ and saves when a file
 * path is known. copyFrom moves the data into another series while holding both locks.
 */
#include "market/TickSeries.h"

#include <algorithm>

#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr std::size_t kSnapshotOffset = kPayloadPrefixSize;
// A reply of exactly this size carries only the prefix and snapshot, with no ticks.
constexpr std::size_t kTicksOffset = kSnapshotOffset + sizeof(WireQuoteSnapshot);  // 124

void sortByTime(std::vector<TickRecord>& ticks) {
  // Stable, so reports within the same second keep the order in which they arrived.
  std::stable_sort(ticks.begin(), ticks.end(), [](const TickRecord& a, const TickRecord& b) { return a.time < b.time; });
}

}  // namespace

TickSeries::TickSeries(StockId id) : DataSeries(SeriesKind::Ticks, id) {}

TickSeries::~TickSeries() { detachFromDownloads(); }

// Needs mutex_ held and ticks_ sorted by time; an empty list gives a count of 0 and both times 0.
void TickSeries::updateStateLocked() {
  count_ = static_cast<int>(ticks_.size());
  firstTime_ = ticks_.empty() ? 0 : ticks_.front().time;
  lastTime_ = ticks_.empty() ? 0 : ticks_.back().time;
}

bool TickSeries::load(const std::string& path, StockId stockId) {
  std::lock_guard lock(mutex_);
  // The path is stored before the read can fail, so a later feed still saves to it.
  filePath_ = path;
  stockId_ = stockId;
  const auto bytes = readWholeFile(path);
  if (!bytes) return false;
  ByteReader in(*bytes);
  const auto snapshot = in.nextRecord<QuoteSnapshot>();
  if (!snapshot) return false;
  snapshot_ = *snapshot;
  const int today = dateKey(serviceNow());
  // The snapshot is kept even when it is from another day, but no ticks are read and load reports
  // failure.
  if (dateKey(snapshot->time) != today) return false;

  std::vector<TickRecord> ticks;
  while (const auto tick = in.nextRecord<TickRecord>()) {
    // Ticks of any other day in the file are skipped.
    if (dateKey(tick->time) == today) ticks.push_back(*tick);
  }
  sortByTime(ticks);
  // A report repeated at the seam of two downloads is kept once.
  auto same = [](const TickRecord& a, const TickRecord& b) {
    return a.time == b.time && a.last == b.last && a.volume == b.volume;
  };
  // std::unique removes only neighbours, and the time sort puts reports with the same time next to
  // each other.
  ticks.erase(std::unique(ticks.begin(), ticks.end(), same), ticks.end());
  ticks_ = std::move(ticks);
  updateStateLocked();
  changed_.store(true);
  return true;
}

bool TickSeries::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  // False both when nothing changed and when the write fails; dirty_ stays set after a failure, so
  // a later save tries again.
  if (!dirty_) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sizeof(QuoteSnapshot) + ticks_.size() * sizeof(TickRecord));
  appendRecord(bytes, snapshot_);
  appendRecords(bytes, std::span<const TickRecord>(ticks_));
  if (!writeWholeFile(path, bytes.data(), bytes.size())) return false;
  dirty_ = false;
  return true;
}

bool TickSeries::request(bool) {
  // One download at a time; feed clears pending_ when the reply or its failure arrives.
  if (pending_.load()) return false;
  tracef("->下载分笔数据 %08X\n", stockId_);
  // Starts at the newest tick held, or at 0 when there are none.
  const auto begin = static_cast<std::uint32_t>(lastTime());
  const auto end = static_cast<std::uint32_t>(serviceNow() + kFutureMargin);
  return queueDownload(REQ_TICKS, begin, end);
}

bool TickSeries::feed(StockId stockId, const ByteBuffer* payload) {
  // A null payload marks a failed download; clearing pending_ lets request queue it again.
  if (payload == nullptr) {
    pending_.store(false);
    return false;
  }
  std::string path;
  {
    std::lock_guard lock(mutex_);
    // An empty reply clears the ticks but keeps the previous snapshot.
    if (payload->size() == kTicksOffset) {
      tracef("->清空分笔数据(%0X)\n", stockId);
      ticks_.clear();
    } else {
      auto wire = readRecord<WireQuoteSnapshot>(payload->data(), payload->size(), kSnapshotOffset);
      if (!wire) {
        pending_.store(false);
        return false;
      }
      snapshot_ = toQuoteSnapshot(*wire);
      const int day = dateKey(snapshot_.time);
      // Ticks of a day other than the new snapshot's are dropped before appending, so the first
      // reply of a new day starts from nothing.
      std::erase_if(ticks_, [&](const TickRecord& t) { return dateKey(t.time) != day; });
      // The bound keeps every record inside the payload; a partial record at the end is ignored.
      for (std::size_t offset = kTicksOffset; offset + sizeof(WireTickRecord) <= payload->size();
           offset += sizeof(WireTickRecord)) {
        ticks_.push_back(toTickRecord(*readRecord<WireTickRecord>(payload->data(), payload->size(), offset)));
      }
      sortByTime(ticks_);
      tracef("->fenbi:stockid=%08X, count=%d\n", stockId, static_cast<int>(ticks_.size()));
      stockId_ = stockId;
    }
    updateStateLocked();
    dirty_ = true;
    // The path is copied under the lock because save takes mutex_ itself and runs only after this
    // scope has released it.
    path = filePath_;
  }
  changed_.store(true);
  pending_.store(false);
  if (!path.empty()) save(path);
  return true;
}

QuoteSnapshot TickSeries::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

std::vector<TickRecord> TickSeries::ticks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

float TickSeries::previousClose() const {
  std::lock_guard lock(mutex_);
  return snapshot_.previousClose;
}

bool TickSeries::hasTicks() const {
  std::lock_guard lock(mutex_);
  return !ticks_.empty();
}

bool TickSeries::copyFrom(TickSeries& source) {
  // Copies nothing when source is this series or holds no new data.
  if (&source == this || !source.changed()) return false;
  source.copyStateTo(*this);
  {
    // scoped_lock takes both mutexes without deadlock whatever order another thread uses.
    std::scoped_lock lock(mutex_, source.mutex_);
    snapshot_ = source.snapshot_;
    ticks_ = source.ticks_;
  }
  source.setChanged(false);
  setChanged(true);
  return true;
}

}  // namespace ostrel
