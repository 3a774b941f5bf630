/*
 * Holds the ex-rights events of every stock in a map keyed by StockId, each list sorted by date,
 * behind one mutex. load() fills the map from pwr.dat. update() fetches a full set from a
 * DataSource, and merge() replaces the map with that set and marks it dirty. save() writes the map
 * back only while it is dirty, and the destructor calls it.
 */
#include "market/ExRightsManager.h"

#include <algorithm>

#include "market/DataFile.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// Records dated at or before this are placeholders and dropped on load.
constexpr std::int32_t kMinimumDate = 10;

void sortByDate(std::vector<ExRightsRecord>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const ExRightsRecord& a, const ExRightsRecord& b) { return a.date < b.date; });
}

}  // namespace

ExRightsManager::~ExRightsManager() { save(); }

bool ExRightsManager::load(const std::string& path) {
  trace("加载本地除权数据\n");
  std::lock_guard lock(mutex_);
  filePath_ = path;
  // The path is kept even when the read fails, so a later save() still targets it.
  const auto bytes = readWholeFile(path);
  if (!bytes) return false;
  auto file = decodeExRightsFilePrefix(*bytes);
  if (!file) return false;
  dataBegin_ = file->begin;
  dataEnd_ = file->end;
  // The map is not cleared first, and load never sets dirty.
  for (ExRightsStock& stock : file->stocks) {
    // Placeholders are dropped before sorting, and the stable sort keeps same-date events in file
    // order.
    std::erase_if(stock.events, [](const ExRightsRecord& event) { return event.date <= kMinimumDate; });
    sortByDate(stock.events);
    events_.emplace(stock.id, std::move(stock.events));  // an id already present keeps its first list
  }
  trace("加载本地除权数据,OK\n");
  return true;
}

bool ExRightsManager::update(DataSource& source) {
  ByteBuffer payload;
  // The request covers the span from the end of the data held so far up to the service's current
  // time.
  std::uint32_t from = dataEnd();
  if (source.request(REQ_EX_RIGHTS, 0, from, static_cast<std::uint32_t>(serviceNow()), payload)) merge(&payload);
  // Stocks are counted whether or not the request succeeded, so events loaded earlier keep the
  // result true.
  return stockCount() > 0;
}

void ExRightsManager::merge(const ByteBuffer* payload) {
  if (payload == nullptr) return;
  trace("update pwr\n");
  std::lock_guard lock(mutex_);
  // Cleared before decoding, so a payload that decodes to no stocks leaves the map empty but
  // dirty.
  events_.clear();
  const ByteSpan bytes(payload->data(), payload->size());
  // Each bound is read on its own and changes whenever its four bytes are present.
  if (auto begin = readLE<std::uint32_t>(bytes, 0)) dataBegin_ = *begin;
  if (auto end = readLE<std::uint32_t>(bytes, 4)) dataEnd_ = *end;
  if (const auto download = decodeExRightsPayload(bytes)) {
    // A stock named again adds to its events; one without events gets no list.
    for (const ExRightsStock& stock : download->stocks)
      for (const ExRightsRecord& event : stock.events) events_[stock.id].push_back(event);
  }
  // Downloaded events are only sorted; kMinimumDate does not filter them.
  for (auto& [id, list] : events_) sortByDate(list);
  dirty_ = true;
  trace("update pwr over\n");
}

// filePath() takes and releases the lock before save(path) takes it again.
bool ExRightsManager::save() { return save(filePath()); }

bool ExRightsManager::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  // When there is nothing to write, the call counts as a success.
  if (!dirty_) return true;
  ExRightsFile file{dataBegin_, dataEnd_, {}};
  for (const auto& [id, list] : events_) file.stocks.push_back({id, list});  // ascending StockId
  const std::vector<std::uint8_t> bytes = encodeExRightsFile(file);
  if (!writeWholeFile(path, bytes.data(), bytes.size())) return false;
  // Dirty stays set when writing fails, so a later save tries again.
  dirty_ = false;
  return true;
}

bool ExRightsManager::eventsOf(StockId id, std::vector<ExRightsRecord>& out) const {
  std::lock_guard lock(mutex_);
  auto it = events_.find(id);
  if (it == events_.end()) return false;
  out = it->second;
  return true;
}

std::map<StockId, std::vector<ExRightsRecord>> ExRightsManager::allEvents() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::uint32_t ExRightsManager::dataBegin() const {
  std::lock_guard lock(mutex_);
  return dataBegin_;
}
std::uint32_t ExRightsManager::dataEnd() const {
  std::lock_guard lock(mutex_);
  return dataEnd_;
}
bool ExRightsManager::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}
std::size_t ExRightsManager::stockCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}
std::string ExRightsManager::filePath() const {
  std::lock_guard lock(mutex_);
  return filePath_;
}

}  // namespace ostrel
