/*
 * Keeps all stocks' finance records in a map keyed by stock id, guarded by mutex_. load reads
 * finance.fin. update downloads the set from dataEnd on and hands the reply to merge. save writes
 * the file back only when merge marked it dirty, and the destructor calls save.
 */
#include "market/FinanceManager.h"

#include <vector>

#include "market/DataFile.h"
#include "market/FinanceFile.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {

FinanceManager::~FinanceManager() { save(); }

bool FinanceManager::load(const std::string& path) {
  std::lock_guard lock(mutex_);
  filePath_ = path;
  const auto bytes = readWholeFile(path);
  // records_ is not cleared first, so loading into a filled manager adds only ids it does not
  // hold.
  if (!bytes) return false;
  auto file = decodeFinanceFilePrefix(*bytes);
  if (!file) return false;
  dataBegin_ = file->begin;
  dataEnd_ = file->end;
  for (const FinanceRecord& record : file->records)
    records_.emplace(record.stockId(), record);  // a duplicate key keeps the first record
  return true;
}

bool FinanceManager::update(DataSource& source) {
  trace("->下载财务数据\n");
  ByteBuffer payload;
  // A failed request leaves the records as they were, and the result is still true when any are
  // held.
  if (source.request(REQ_FINANCE, 0, dataEnd(), static_cast<std::uint32_t>(serviceNow()), payload)) merge(payload);
  return size() > 0;
}

bool FinanceManager::merge(const ByteBuffer& payload) {
  std::lock_guard lock(mutex_);
  const ByteSpan bytes(payload.data(), payload.size());
  // The reply's range is taken even when no finance set follows it.
  auto begin = readLE<std::uint32_t>(bytes, 0);
  auto end = readLE<std::uint32_t>(bytes, 4);
  // A payload under 8 bytes changes nothing.
  if (!begin || !end) return false;
  dataBegin_ = *begin;
  dataEnd_ = *end;
  // With a wrong magic or record size, the range has already been taken but records_ stays
  // untouched.
  auto file = decodeFinanceFilePrefix(bytes);
  if (!file) return false;
  // A valid reply replaces the whole set rather than merging by id.
  records_.clear();
  for (const FinanceRecord& record : file->records) records_.emplace(record.stockId(), record);
  dirty_ = true;
  return true;
}

bool FinanceManager::save() {
  std::lock_guard lock(mutex_);
  // Nothing to write counts as success.
  if (!dirty_) return true;
  FinanceFile file{dataBegin_, dataEnd_, {}};
  file.records.reserve(records_.size());
  // The map yields ascending ids, so the file is rewritten in id order whatever order it had.
  for (const auto& [id, record] : records_) file.records.push_back(record);
  const std::vector<std::uint8_t> bytes = encodeFinanceFile(file);
  if (!writeWholeFile(filePath_, bytes.data(), bytes.size())) return false;
  dirty_ = false;
  return true;
}

std::optional<FinanceRecord> FinanceManager::recordOf(StockId id) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(id);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

std::size_t FinanceManager::size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

std::uint32_t FinanceManager::dataEnd() const {
  std::lock_guard lock(mutex_);
  return dataEnd_;
}

bool FinanceManager::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

}  // namespace ostrel
