#include "market/ExRightsManager.h"

#include <algorithm>
#include <cstring>

#include "market/DataFile.h"
#include "market/DataPaths.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// A download record whose first field is -1 names the stock of the records after it.
constexpr std::int32_t kStockHeaderMark = -1;
// Records dated at or before this are placeholders and dropped on load.
constexpr std::int32_t kMinimumDate = 10;

void sortByDate(std::vector<ExRightsRecord>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const ExRightsRecord& a, const ExRightsRecord& b) { return a.date < b.date; });
}

// Bytes 4-5 carry the market letters, bytes 6.. the code as hexadecimal text.
StockId stockOfHeader(const std::uint8_t* record) {
  std::uint16_t letters;
  std::memcpy(&letters, record + 4, 2);
  StockId id = hexPrefixValue(std::string_view(reinterpret_cast<const char*>(record) + 6,
                                               sizeof(ExRightsRecord) - 6));
  id &= kCodeMask;
  if (letters == kLettersSB) return id + 0x2000000;
  if (letters == kLettersSZ) return id + 0x1000000;
  return id;
}

}  // namespace

ExRightsManager::~ExRightsManager() { save(); }

bool ExRightsManager::load(const std::string& path) {
  trace("加载本地除权数据\n");
  std::lock_guard lock(mutex_);
  filePath_ = path;
  DataFile file;
  if (!file.open(path, DataFile::kRead)) return false;
  std::uint32_t begin, end;
  std::int32_t stocks;
  if (file.read(&begin, 4) != 4 || file.read(&end, 4) != 4 || file.read(&stocks, 4) != 4) return false;
  dataBegin_ = begin;
  dataEnd_ = end;
  for (std::int32_t s = 0; s < stocks; ++s) {
    StockId id;
    std::int32_t count;
    if (file.read(&id, 4) != 4 || file.read(&count, 4) != 4 || count < 0) break;
    std::vector<ExRightsRecord> list;
    bool shortRead = false;
    for (std::int32_t r = 0; r < count; ++r) {
      ExRightsRecord record;
      if (file.read(&record, sizeof record) != static_cast<long>(sizeof record)) {
        shortRead = true;
        break;
      }
      if (record.date > kMinimumDate) list.push_back(record);
    }
    sortByDate(list);
    events_.emplace(id, std::move(list));  // an id already present keeps its first list
    if (shortRead) break;
  }
  trace("加载本地除权数据,OK\n");
  return true;
}

bool ExRightsManager::update(DataSource& source) {
  ByteBuffer payload;
  std::uint32_t from = dataEnd();
  if (source.request(REQ_EX_RIGHTS, 0, from, static_cast<std::uint32_t>(serviceNow()), payload)) merge(&payload);
  return stockCount() > 0;
}

void ExRightsManager::merge(const ByteBuffer* payload) {
  if (payload == nullptr) return;
  trace("update pwr\n");
  std::lock_guard lock(mutex_);
  events_.clear();
  if (auto begin = payload->u32At(0)) dataBegin_ = *begin;
  if (auto end = payload->u32At(4)) dataEnd_ = *end;
  StockId current = 0;
  for (std::size_t offset = kPayloadPrefixSize; offset + sizeof(ExRightsRecord) <= payload->size();
       offset += sizeof(ExRightsRecord)) {
    const std::uint8_t* bytes = payload->data() + offset;
    auto record = *readRecord<ExRightsRecord>(payload->data(), payload->size(), offset);
    if (record.date == kStockHeaderMark) {
      current = stockOfHeader(bytes);
    } else {
      events_[current].push_back(record);
    }
  }
  for (auto& [id, list] : events_) sortByDate(list);
  dirty_ = true;
  trace("update pwr over\n");
}

bool ExRightsManager::save() {
  std::string path = filePath();
  return save(path.empty() ? exRightsPath() : path);
}

bool ExRightsManager::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  std::vector<std::uint8_t> bytes;
  auto put = [&](const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  };
  std::int32_t stocks = static_cast<std::int32_t>(events_.size());
  put(&dataBegin_, 4);
  put(&dataEnd_, 4);
  put(&stocks, 4);
  for (const auto& [id, list] : events_) {  // ascending StockId
    std::int32_t count = static_cast<std::int32_t>(list.size());
    put(&id, 4);
    put(&count, 4);
    put(list.data(), list.size() * sizeof(ExRightsRecord));
  }
  if (!writeWholeFile(path, bytes.data(), bytes.size())) return false;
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
