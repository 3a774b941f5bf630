/*
 * Owns the per-stock caches and the worker thread that maintains them, all under one mutex. select
 * passes caches between ownedCurrent_ (a fresh current cache), active_ (reusable ones) and,
 * through runRound, retired_, where evicted caches wait until they are not busy. runRound runs
 * about every 200 ms on the thread; destroying a retired cache saves its dirty series.
 */
#include "market/CachePool.h"

#include <chrono>
#include <new>
#include <thread>

namespace ostrel {

class CachePool::Thread : public WorkerThread {
 public:
  explicit Thread(CachePool& pool) : pool_(pool) {}
  ~Thread() override { stop(); }

 protected:
  void run() override {
    while (!stopRequested()) {
      pool_.runRound();
      // Sleep in short steps so that a stop does not wait a whole round.
      for (int waited = 0; waited < kRoundMs && !stopRequested(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  CachePool& pool_;
};

CachePool::CachePool(DataSource* source, SeriesOwner* owner, DataTree tree)
    : source_(source), owner_(owner), tree_(std::move(tree)) {}

CachePool::~CachePool() {
  // The thread is stopped before the maps are cleared, since runRound uses them under the same
  // mutex.
  stop();
  std::lock_guard lock(mutex_);
  current_ = nullptr;
  ownedCurrent_.reset();
  active_.clear();
  retired_.clear();
}

void CachePool::start() {
  // The thread object is made once; a later start after stop reuses it.
  if (!thread_) thread_ = std::make_unique<Thread>(*this);
  if (!thread_->isRunning()) thread_->start(false);
}

void CachePool::stop() {
  if (thread_) thread_->stop();
}

StockCache* CachePool::select(StockId id) {
  std::lock_guard lock(mutex_);
  // Reselecting the current stock returns at once and leaves its use time as it was.
  if (current_ != nullptr && id == currentId_) return current_;
  StockCache* next = nullptr;
  std::unique_ptr<StockCache> created;
  if (auto found = active_.find(id); found != active_.end()) {
    found->second.lastUse = ++useClock_;
    next = found->second.cache.get();
    next->markChanged();
  } else {
    try {
      created = std::make_unique<StockCache>(id, source_, owner_);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    created->loadFiles(tree_);
    next = created.get();
  }
  // Only a freshly made current cache moves to the map; one taken from active_ already lives
  // there.
  if (current_ != nullptr && ownedCurrent_ && !active_.contains(currentId_))
    active_[currentId_] = Entry{++useClock_, std::move(ownedCurrent_)};
  // A new cache of a stock already in the map cannot happen: the map is searched first.
  ownedCurrent_ = std::move(created);
  current_ = next;
  currentId_ = id;
  return current_;
}

StockCache* CachePool::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

StockId CachePool::currentId() const {
  std::lock_guard lock(mutex_);
  return currentId_;
}

void CachePool::requestData(std::uint32_t flags, bool earlier) {
  std::lock_guard lock(mutex_);
  if (current_ != nullptr) current_->setWanted(flags, earlier);
}

void CachePool::runRound() {
  std::lock_guard lock(mutex_);
  // At most one cache is retired per round, so an oversized map shrinks by one every round; a
  // current cache held only in ownedCurrent_ is never a candidate.
  if (active_.size() >= kActiveLimit) {
    auto oldest = active_.end();
    for (auto it = active_.begin(); it != active_.end(); ++it) {
      if (it->second.cache.get() == current_) continue;  // the stock on screen stays
      if (oldest == active_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest != active_.end()) {
      // A multimap, since a stock can be retired again while an earlier cache of it is still busy.
      retired_.emplace(oldest->first, std::move(oldest->second.cache));
      active_.erase(oldest);
    }
  }
  if (current_ != nullptr) current_->issueRequests();
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (it->second->isBusy()) {
      ++it;
    } else {
      it = retired_.erase(it);  // the destructor saves its dirty series
    }
  }
}

std::size_t CachePool::activeCount() const {
  std::lock_guard lock(mutex_);
  return active_.size();
}

std::size_t CachePool::retiredCount() const {
  std::lock_guard lock(mutex_);
  return retired_.size();
}

bool CachePool::isActive(StockId id) const {
  std::lock_guard lock(mutex_);
  return active_.contains(id);
}

}  // namespace ostrel
