/*
 * Holds the process-wide store that joins the data source, the data tree, the finance, block and
 * ex-rights managers, the quote table, the code list and the pool of per-stock caches. The
 * selection methods move the current stock through the pool and record it in a history. One view
 * copy of the current cache serves the views. Arriving data reaches the observer through deliver
 * only for the current stock or for the quote table. mutex_ guards the selection state and is
 * taken again when one locked method calls another.
 */
#include "market/MarketDataStore.h"

#include <algorithm>

#include "market/BlockDirectory.h"
#include "market/ClientDataTree.h"

namespace ostrel {
namespace {

constexpr StockId kDefaultStock = 0x1A0001;  // 上证指数

std::mutex instanceMutex;
// The store lives in this function-local static slot, which instanceMutex guards.
std::unique_ptr<MarketDataStore>& instanceSlot() {
  static std::unique_ptr<MarketDataStore> store;
  return store;
}

}  // namespace

MarketDataStore* MarketDataStore::instance() {
  std::lock_guard lock(instanceMutex);
  auto& slot = instanceSlot();
  // The store is created on first use with the process data source and tree.
  if (!slot) slot = std::make_unique<MarketDataStore>(dataSource(), clientDataTree());
  return slot.get();
}

void MarketDataStore::destroy() {
  std::unique_ptr<MarketDataStore> doomed;
  {
    std::lock_guard lock(instanceMutex);
    // The store leaves the slot under the lock but is destroyed only when doomed goes out of scope
    // after it, so its teardown runs without instanceMutex held.
    doomed = std::move(instanceSlot());
  }
}

// finance_, blocks_ and exRights_ read tree_, not the moved parameter, so they rely on tree_ being
// declared, and therefore initialised, before them.
MarketDataStore::MarketDataStore(DataSource* source, DataTree tree)
    : source_(source),
      tree_(std::move(tree)),
      finance_(tree_.financePath()),
      blocks_(tree_.blocksPath()),
      exRights_(tree_.exRightsPath()),
      pool_(source, this, tree_) {
  quoteTable_.setSource(source);
  // The pool starts only after the quote table has its source.
  pool_.start();
}

MarketDataStore::~MarketDataStore() {
  // The view copy goes first, the pool stops next, and only then is the quote table saved.
  viewCopy_.reset();
  pool_.stop();
  // The quote table is a series and does not save itself; the other members' destructors
  // run next, in reverse order: the pool frees (and saves) every cache, then each manager
  // writes its dirty file.
  quoteTable_.stopAccepting();
  if (quoteTable_.dirty())
    quoteTable_.save(quoteTable_.filePath().empty() ? tree_.quoteTablePath() : quoteTable_.filePath());
}

bool MarketDataStore::loadAndUpdateCodeList() {
  return source_ && codeList_.loadAndUpdate(tree_.codeListPath(), *source_);
}

bool MarketDataStore::loadCodeList() { return codeList_.load(tree_.codeListPath()) && codeList_.count() > 0; }

// Returns false when setFormulaSet has given no formula set.
bool MarketDataStore::loadFormulas() { return formulas_ && formulas_->load(); }

bool MarketDataStore::updateFormulas() { return formulas_ && source_ && formulas_->update(*source_); }

void MarketDataStore::setFormulaSet(std::unique_ptr<MarketWideSet> formulas) { formulas_ = std::move(formulas); }

bool MarketDataStore::loadFinance() { return finance_.load(tree_.financePath()); }

bool MarketDataStore::updateFinance() { return source_ && finance_.update(*source_); }

bool MarketDataStore::selectDefaultStock() { return selectId(kDefaultStock); }

bool MarketDataStore::loadQuoteTable() {
  quoteTable_.setOwner(this);
  return quoteTable_.load(tree_.quoteTablePath());
}

bool MarketDataStore::loadBlocks() {
  bool ok = blocks_.load(tree_.blocksPath());
  if (ok) BlockDirectory::instance()->setBlockData(blocks_.data());
  return ok;
}

bool MarketDataStore::updateBlocks() {
  if (!source_ || !blocks_.update(*source_)) return false;
  auto data = blocks_.data();
  BlockDirectory::instance()->setBlockData(data);
  // The directory gets the data either way, but the result is true only when at least one block
  // came.
  return !data->blocks.empty();
}

void MarketDataStore::markBlockIndexStale() { BlockDirectory::instance()->markStale(); }

void MarketDataStore::rebuildBlockIndex() { BlockDirectory::instance()->rebuild(); }

bool MarketDataStore::loadExRights() { return exRights_.load(tree_.exRightsPath()); }

bool MarketDataStore::updateExRights() { return source_ && exRights_.update(*source_); }

bool MarketDataStore::refreshQuoteTable() {
  quoteTable_.setOwner(this);
  return quoteTable_.request(false);
}

bool MarketDataStore::selectIndex(int index) {
  std::lock_guard lock(mutex_);
  const StockId id = codeList_.idAt(index);
  // Selecting the current stock again succeeds without touching the pool or rebinding the info.
  if (id == currentId_) return true;
  StockCache* cache = pool_.select(id);
  if (cache == nullptr) return false;
  currentIndex_ = index;
  currentId_ = id;
  current_ = cache;
  StockInfo info;
  info.id = id;
  info.code = codeList_.codeOf(id);
  info.name = codeList_.nameOf(id);
  info.initials = codeList_.pinyinOf(id);
  info.marketLetters = codeList_.marketOf(id);
  info.index = codeList_.isIndex(id);
  // The cache gets its code, name, initials, market and index flag each time it becomes current.
  cache->bindInfo(info);
  cache->setOwner(this);
  return true;
}

bool MarketDataStore::selectId(StockId id) {
  std::lock_guard lock(mutex_);
  auto it = std::find(browse_.begin(), browse_.end(), id);
  // A stock outside the browse list leaves browse mode (position -1); a stock inside it moves the
  // position there.
  browsePosition_ = it == browse_.end() ? -1 : static_cast<int>(it - browse_.begin());
  if (!selectIndex(codeList_.indexOf(id))) return false;
  // History grows only when the selection succeeded.
  history_.push_back(id);
  return true;
}

bool MarketDataStore::previous() {
  std::lock_guard lock(mutex_);
  const bool browsing = browsePosition_ >= 0 && !browse_.empty();
  int index;
  if (browsing) {
    // Wraps from position 0 to the last entry.
    browsePosition_ = browsePosition_ == 0 ? static_cast<int>(browse_.size()) - 1 : browsePosition_ - 1;
    index = codeList_.indexOf(browse_[static_cast<std::size_t>(browsePosition_)]);
  } else {
    const int count = codeList_.count();
    if (count == 0) return false;
    // Outside browse mode the walk goes through the code list, wrapping from the first index, or
    // from -1, to the last.
    index = currentIndex_ <= 0 ? count - 1 : currentIndex_ - 1;
  }
  if (!selectIndex(index)) return false;
  // Outside browse mode -1 is recorded, and back skips it.
  history_.push_back(browsing ? static_cast<std::int64_t>(browse_[static_cast<std::size_t>(browsePosition_)]) : -1);
  return true;
}

bool MarketDataStore::next() {
  std::lock_guard lock(mutex_);
  const bool browsing = browsePosition_ >= 0 && !browse_.empty();
  int index;
  if (browsing) {
    browsePosition_ = (browsePosition_ + 1) % static_cast<int>(browse_.size());
    index = codeList_.indexOf(browse_[static_cast<std::size_t>(browsePosition_)]);
  } else {
    const int count = codeList_.count();
    if (count == 0) return false;
    // With 10 codes, index 9 goes to 0.
    index = currentIndex_ + 1 >= count ? 0 : currentIndex_ + 1;
  }
  if (!selectIndex(index)) return false;
  history_.push_back(browsing ? static_cast<std::int64_t>(browse_[static_cast<std::size_t>(browsePosition_)]) : -1);
  return true;
}

bool MarketDataStore::back() {
  std::lock_guard lock(mutex_);
  bool removedNewest = false;
  for (auto i = static_cast<std::ptrdiff_t>(history_.size()) - 1; i >= 0; --i) {
    const std::int64_t entry = history_[static_cast<std::size_t>(i)];
    // Entries of -1 and those for the current stock are skipped.
    if (entry == -1 || entry == static_cast<std::int64_t>(currentId_)) continue;
    if (!removedNewest) {
      // The newest entry is removed once, at the first candidate. With history A, B and B current,
      // B is skipped, A is reached, B is popped and A is selected, leaving history A.
      history_.pop_back();
      removedNewest = true;
    }
    // If an entry cannot be selected, the walk goes on to older entries.
    if (selectIndex(codeList_.indexOf(static_cast<StockId>(entry)))) return true;
  }
  return false;
}

StockId MarketDataStore::currentId() const {
  std::lock_guard lock(mutex_);
  return currentId_;
}

int MarketDataStore::currentIndex() const {
  std::lock_guard lock(mutex_);
  return currentIndex_;
}

StockCache* MarketDataStore::currentCache() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void MarketDataStore::setBrowseList(std::vector<StockId> ids) {
  std::lock_guard lock(mutex_);
  browse_ = std::move(ids);
  auto it = std::find(browse_.begin(), browse_.end(), currentId_);
  // The current stock's place in the new list becomes the browse position, or -1 when it is
  // absent.
  browsePosition_ = it == browse_.end() ? -1 : static_cast<int>(it - browse_.begin());
}

void MarketDataStore::setObserver(StoreObserver* observer) { observer_.store(observer); }

std::vector<std::int64_t> MarketDataStore::history() const {
  std::lock_guard lock(mutex_);
  return history_;
}

void MarketDataStore::requestData(std::uint32_t flags, bool earlier) {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return;
  pool_.requestData(flags, earlier);
}

StockCache* MarketDataStore::viewCopy(int period) {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return nullptr;
  // An existing copy of the current stock is returned unchanged, whatever period is asked.
  if (viewCopy_ && viewCopy_->id() == currentId_) return viewCopy_.get();
  // The live cache is marked changed and given the period before it is copied, and the copy then
  // gets the stock's finance record.
  current_->markChanged();
  current_->setPeriod(period);
  viewCopy_ = StockCache::makeViewCopy(*current_, period);
  viewCopy_->setFinance(finance_.recordOf(currentId_));
  return viewCopy_.get();
}

bool MarketDataStore::readViewCopy(int period, const std::function<void(StockCache&)>& read) {
  std::lock_guard lock(mutex_);
  StockCache* copy = viewCopy(period);
  if (copy == nullptr) return false;
  // The callback runs with mutex_ held, so the copy cannot be replaced during the read.
  read(*copy);
  return true;
}

bool MarketDataStore::refreshViewCopy(SeriesKind kind) {
  std::lock_guard lock(mutex_);
  if (!viewCopy_ || current_ == nullptr) return false;
  switch (kind) {
    case SeriesKind::Ticks:
    case SeriesKind::Day:
    case SeriesKind::F10:
    // Only these four kinds are refreshed; any other kind, a missing copy or a missing current
    // cache gives false.
    case SeriesKind::Min5: return viewCopy_->refreshFrom(*current_, kind);
    default: return false;
  }
}

void MarketDataStore::notify(SeriesKind kind, StockId id) { deliver(kind, id); }

bool MarketDataStore::deliver(SeriesKind kind, StockId id) {
  StoreObserver* observer = observer_.load();
  if (kind == SeriesKind::QuoteTable) {
    // The quote table goes to the observer whatever the current stock is, and the result is false.
    if (observer) observer->quoteTableArrived(quoteTable_);
    return false;
  }
  // Other data counts only for the current stock, and the result is true even without an observer.
  if (id != currentId_.load()) return false;
  if (observer) observer->dataArrived(kind, id);
  return true;
}

}  // namespace ostrel
