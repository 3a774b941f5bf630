#pragma once
// The base of every per-stock and market-wide data series: bar series, ticks, F10 and the
// quote table. It keeps the state shared by all of them and the one completion callback
// through which every queued download comes back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "market/MarketTypes.h"
#include "market/StockId.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"

namespace ostrel {

// Told after a series took in downloaded data (the market data store).
class SeriesOwner {
 public:
  virtual ~SeriesOwner() = default;
  virtual void notify(SeriesKind kind, StockId id) = 0;
};

class DataSeries {
 public:
  DataSeries(SeriesKind kind, StockId id);
  DataSeries(const DataSeries&) = delete;
  DataSeries& operator=(const DataSeries&) = delete;
  virtual ~DataSeries();

  virtual bool load(const std::string& path, StockId stockId) = 0;
  virtual bool save(const std::string& path) = 0;
  // Queues a download unless one is pending; false when nothing was queued.
  virtual bool request(bool earlier) = 0;
  // Takes in a reply payload (begin, end, records); false when it carried nothing.
  virtual bool feed(StockId stockId, const ByteBuffer* payload) = 0;
  virtual bool acceptsData() const { return accepting_.load(); }
  void setOwner(SeriesOwner* owner) { owner_.store(owner); }
  // Copies first and last time, id, kind, path and count; the copy is neither pending nor dirty.
  void copyStateTo(DataSeries& other) const;
  void setChanged(bool flag) { changed_.store(flag); }
  bool isPending() const { return pending_.load(); }

  void setSource(DataSource* source) { source_.store(source); }
  // Cleared when the owning cache starts its destruction: later downloads are dropped.
  void stopAccepting() { accepting_.store(false); }
  bool changed() const { return changed_.load(); }
  bool dirty() const;
  SeriesKind kind() const { return kind_; }
  StockId stockId() const { return stockId_; }
  std::int32_t firstTime() const;
  std::int32_t lastTime() const;
  int count() const;
  std::string filePath() const;

  // The completion callback of every queued series request; user is the ticket made by
  // queueDownload. Feeds the series only while it still exists and accepts data.
  static void completion(std::uint32_t id, void* user, const ByteBuffer* payload, bool ok);

 protected:
  // Marks a request pending and queues it; false (and nothing pending) without a source.
  bool queueDownload(std::uint32_t code, std::uint32_t begin, std::uint32_t end);
  // Cuts the series off from completions still on their way. Every concrete series calls
  // this first in its destructor, so no callback can run into a half-destroyed object.
  void detachFromDownloads();

  // Guards the fields below and the records of the concrete series.
  mutable std::mutex mutex_;
  std::int32_t firstTime_ = 0;
  std::int32_t lastTime_ = 0;
  StockId stockId_ = 0;
  SeriesKind kind_;
  std::string filePath_;
  int count_ = 0;
  bool dirty_ = false;

  std::atomic<bool> pending_{false};
  std::atomic<bool> changed_{true};
  std::atomic<bool> accepting_{true};

 private:
  struct Link;
  std::shared_ptr<Link> link_;
  std::atomic<SeriesOwner*> owner_{nullptr};
  std::atomic<DataSource*> source_{nullptr};
};

}  // namespace ostrel
