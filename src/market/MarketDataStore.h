#pragma once
// The one object through which the program reaches market data: the market-wide
// managers, the per-stock cache pool, the current stock with its browse list and
// history, and the view copy the views read. It routes downloads into the right series
// and tells the views when data of the current stock arrived.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "market/BlockManager.h"
#include "market/CachePool.h"
#include "market/CodeList.h"
#include "market/DataTree.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/QuoteTable.h"
#include "market/StockCache.h"
#include "net/DataSource.h"
#include "net/StartupSync.h"

namespace ostrel {

// Told about arrived data (the shell forwards it to the active view).
class StoreObserver {
 public:
  virtual ~StoreObserver() = default;
  virtual void quoteTableArrived(const QuoteTable& table) = 0;
  virtual void dataArrived(SeriesKind kind, StockId id) = 0;
};

// A market-wide data set owned beside the store's own managers: the formula set, which
// lives in a layer above the market data.
class MarketWideSet {
 public:
  virtual ~MarketWideSet() = default;
  virtual bool load() = 0;
  virtual bool update(DataSource& source) = 0;
};

class MarketDataStore : public SeriesOwner, public SyncOperations {
 public:
  // The session's store, created by its first user on the session's data source and the
  // client's data folder.
  static MarketDataStore* instance();
  static void destroy();

  // Every file the store and its caches read or write is in tree.
  MarketDataStore(DataSource* source, DataTree tree);
  MarketDataStore(const MarketDataStore&) = delete;
  MarketDataStore& operator=(const MarketDataStore&) = delete;
  // Drops the view copy, saves and frees every cache, then saves the managers' dirty data.
  ~MarketDataStore() override;

  // Start-up operations.
  bool loadAndUpdateCodeList() override;
  bool loadCodeList() override;
  bool loadFormulas() override;
  bool updateFormulas() override;
  bool loadFinance() override;
  bool updateFinance() override;
  bool selectDefaultStock() override;
  bool loadQuoteTable() override;
  bool loadBlocks() override;
  bool updateBlocks() override;
  void markBlockIndexStale() override;
  void rebuildBlockIndex() override;
  bool loadExRights() override;
  bool updateExRights() override;
  bool refreshQuoteTable();
  void setFormulaSet(std::unique_ptr<MarketWideSet> formulas);

  // Current stock.
  bool selectIndex(int index);
  bool selectId(StockId id);
  bool previous();
  bool next();
  bool back();
  StockId currentId() const;
  int currentIndex() const;
  StockCache* currentCache() const;
  void setBrowseList(std::vector<StockId> ids);
  void setObserver(StoreObserver* observer);
  // History of selections, oldest first; -1 marks a move through the code-list order.
  std::vector<std::int64_t> history() const;

  // Stores the wanted-series word in the current cache; the pool issues it within 200 ms.
  void requestData(std::uint32_t flags, bool earlier);
  // The views' copy of the current stock for a chart period; null without a current stock.
  StockCache* viewCopy(int period);
  // Runs read over the view copy (made for period when there is none) while holding the
  // store's lock, so that what it reads belongs to one stock and one refresh; false without
  // a current stock.
  bool readViewCopy(int period, const std::function<void(StockCache&)>& read);
  // Takes newly arrived data of a kind into the view copy (ticks, daily, F10, five-minute).
  bool refreshViewCopy(SeriesKind kind);

  // Called by every series after it took in data.
  void notify(SeriesKind kind, StockId id) override;

  CodeList& codeList() { return codeList_; }
  FinanceManager& finance() { return finance_; }
  QuoteTable& quoteTable() { return quoteTable_; }
  BlockManager& blocks() { return blocks_; }
  ExRightsManager& exRights() { return exRights_; }
  CachePool& pool() { return pool_; }
  const DataTree& tree() const { return tree_; }

 private:
  bool deliver(SeriesKind kind, StockId id);

  DataSource* source_;
  const DataTree tree_;
  mutable std::recursive_mutex mutex_;
  int currentIndex_ = 0;
  // Written under mutex_; deliver() reads it without that lock, because it runs in
  // download completions that hold a series lock, and the store's lock comes first.
  std::atomic<StockId> currentId_{0};
  StockCache* current_ = nullptr;
  std::unique_ptr<StockCache> viewCopy_;
  // Members in construction order; destroyed in reverse, each saving its dirty data.
  CodeList codeList_;
  FinanceManager finance_;
  QuoteTable quoteTable_;
  BlockManager blocks_;
  std::unique_ptr<MarketWideSet> formulas_;
  ExRightsManager exRights_;
  CachePool pool_;
  std::vector<StockId> browse_;
  int browsePosition_ = -1;
  std::vector<std::int64_t> history_;
  std::atomic<StoreObserver*> observer_{nullptr};
};

}  // namespace ostrel
