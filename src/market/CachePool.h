#pragma once
// The per-stock caches of the market data store: the cache of the current stock, an
// active map of recently used ones and a retired map of caches waiting to be saved and
// freed. A background thread keeps the active map small and issues the current stock's
// wished downloads every 200 ms.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "market/DataTree.h"
#include "market/StockCache.h"
#include "platform/WorkerThread.h"

namespace ostrel {

class CachePool {
 public:
  static constexpr std::size_t kActiveLimit = 10;
  static constexpr int kRoundMs = 200;

  // New caches load their files from tree.
  CachePool(DataSource* source, SeriesOwner* owner, DataTree tree);
  CachePool(const CachePool&) = delete;
  CachePool& operator=(const CachePool&) = delete;
  // Stops the thread and destroys every cache (each saves its dirty series), the current
  // one included.
  ~CachePool();

  void start();
  void stop();

  // Makes id the current stock: reuses its cache from the active map (marking it changed)
  // or creates one and loads its files. The previous current cache enters the active map
  // unless its id is already there. Null (and nothing changed) when no cache can be made.
  StockCache* select(StockId id);
  StockCache* current() const;
  StockId currentId() const;

  // Stores the wanted-series word and the earlier-bars flag in the current cache.
  void requestData(std::uint32_t flags, bool earlier);

  // One round of the thread: retire the least recently used cache when the active map
  // holds 10 or more, issue the current cache's wishes, free retired caches not busy.
  void runRound();

  std::size_t activeCount() const;
  std::size_t retiredCount() const;
  bool isActive(StockId id) const;

  // The pool lock (taken after the store's lock, before any series lock).
  std::mutex& mutex() { return mutex_; }

 private:
  class Thread;
  struct Entry {
    std::uint64_t lastUse = 0;
    std::unique_ptr<StockCache> cache;
  };

  DataSource* source_;
  SeriesOwner* owner_;
  DataTree tree_;
  mutable std::mutex mutex_;
  std::uint64_t useClock_ = 0;  // counts selections; a smaller value is an older use
  std::map<StockId, Entry> active_;
  std::multimap<StockId, std::unique_ptr<StockCache>> retired_;
  StockId currentId_ = 0;
  StockCache* current_ = nullptr;
  std::unique_ptr<StockCache> ownedCurrent_;  // a new current cache not yet in the map
  std::unique_ptr<Thread> thread_;
};

}  // namespace ostrel
