#include "market/FinanceManager.h"

#include <vector>

#include "market/DataFile.h"
#include "market/DataPaths.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {
constexpr std::size_t kHeaderSize = 16;  // begin, end, magic, record size
}

FinanceManager::~FinanceManager() { save(); }

bool FinanceManager::load(const std::string& path) {
  std::lock_guard lock(mutex_);
  filePath_ = path;
  DataFile file;
  if (!file.open(path, DataFile::kRead)) return false;
  std::uint32_t header[4];
  if (file.read(header, sizeof header) != static_cast<long>(sizeof header)) return false;
  if (header[2] != kMagic || header[3] != FinanceRecord::kSize) return false;
  dataBegin_ = header[0];
  dataEnd_ = header[1];
  FinanceRecord record;
  while (file.read(record.bytes.data(), FinanceRecord::kSize) == static_cast<long>(FinanceRecord::kSize)) {
    records_.emplace(record.stockId(), record);  // a duplicate key keeps the first record
  }
  return true;
}

bool FinanceManager::update(DataSource& source) {
  trace("->下载财务数据\n");
  ByteBuffer payload;
  if (source.request(REQ_FINANCE, 0, dataEnd(), static_cast<std::uint32_t>(serviceNow()), payload)) merge(payload);
  return size() > 0;
}

bool FinanceManager::merge(const ByteBuffer& payload) {
  std::lock_guard lock(mutex_);
  const ByteSpan bytes(payload.data(), payload.size());
  auto begin = readLE<std::uint32_t>(bytes, 0);
  auto end = readLE<std::uint32_t>(bytes, 4);
  if (!begin || !end) return false;
  dataBegin_ = *begin;
  dataEnd_ = *end;
  if (readLE<std::uint32_t>(bytes, 8) != kMagic || readLE<std::uint32_t>(bytes, 12) != FinanceRecord::kSize)
    return false;
  records_.clear();
  ByteReader in(bytes, kHeaderSize);
  while (auto record = in.nextRecord<FinanceRecord>()) records_.emplace(record->stockId(), *record);
  dirty_ = true;
  return true;
}

bool FinanceManager::save() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  std::string path = filePath_.empty() ? financePath() : filePath_;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeaderSize + records_.size() * FinanceRecord::kSize);
  for (std::uint32_t value : {dataBegin_, dataEnd_, kMagic, static_cast<std::uint32_t>(FinanceRecord::kSize)})
    appendLE(bytes, value);
  for (const auto& [id, record] : records_) appendRecord(bytes, record);
  if (!writeWholeFile(path, bytes.data(), bytes.size())) return false;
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
