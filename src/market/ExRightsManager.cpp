#include "market/ExRightsManager.h"

#include <algorithm>
#include <cstring>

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

constexpr std::size_t kHeaderLetters = 4;
constexpr std::size_t kHeaderCode = 6;

}  // namespace

ExRightsHeader exRightsHeaderOf(StockId id) {
  ExRightsHeader header{};
  writeLE(MutableByteSpan(header), 0, kExRightsHeaderMark);
  writeLE(MutableByteSpan(header), kHeaderLetters, marketLetters(id));
  const std::string code = codeText(id);
  std::memcpy(header.data() + kHeaderCode, code.data(), std::min(code.size(), header.size() - kHeaderCode - 1));
  return header;
}

StockId stockOfExRightsHeader(ByteSpan record) {
  const std::uint16_t letters = readLE<std::uint16_t>(record, kHeaderLetters).value_or(0);
  const ByteSpan code = record.size() > kHeaderCode ? record.subspan(kHeaderCode) : ByteSpan{};
  StockId id = hexPrefixValue(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
  id &= kCodeMask;
  if (letters == kLettersSB) return id + 0x2000000;
  if (letters == kLettersSZ) return id + 0x1000000;
  return id;
}

ExRightsManager::~ExRightsManager() { save(); }

bool ExRightsManager::load(const std::string& path) {
  trace("加载本地除权数据\n");
  std::lock_guard lock(mutex_);
  filePath_ = path;
  const auto bytes = readWholeFile(path);
  if (!bytes) return false;
  ByteReader in(*bytes);
  const auto begin = in.next<std::uint32_t>();
  const auto end = in.next<std::uint32_t>();
  const auto stocks = in.next<std::int32_t>();
  if (!begin || !end || !stocks) return false;
  dataBegin_ = *begin;
  dataEnd_ = *end;
  for (std::int32_t s = 0; s < *stocks; ++s) {
    const auto id = in.next<StockId>();
    const auto count = in.next<std::int32_t>();
    if (!id || !count || *count < 0) break;
    std::vector<ExRightsRecord> list;
    bool shortRead = false;
    for (std::int32_t r = 0; r < *count; ++r) {
      const auto record = in.nextRecord<ExRightsRecord>();
      if (!record) {
        shortRead = true;
        break;
      }
      if (record->date > kMinimumDate) list.push_back(*record);
    }
    sortByDate(list);
    events_.emplace(*id, std::move(list));  // an id already present keeps its first list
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
  const ByteSpan bytes(payload->data(), payload->size());
  if (auto begin = readLE<std::uint32_t>(bytes, 0)) dataBegin_ = *begin;
  if (auto end = readLE<std::uint32_t>(bytes, 4)) dataEnd_ = *end;
  StockId current = 0;
  ByteReader in(bytes, kPayloadPrefixSize);
  while (auto record = in.nextRecord<ExRightsRecord>()) {
    if (record->date == kExRightsHeaderMark) {
      current = stockOfExRightsHeader(bytes.subspan(in.offset() - sizeof(ExRightsRecord), sizeof(ExRightsRecord)));
    } else {
      events_[current].push_back(*record);
    }
  }
  for (auto& [id, list] : events_) sortByDate(list);
  dirty_ = true;
  trace("update pwr over\n");
}

bool ExRightsManager::save() { return save(filePath()); }

bool ExRightsManager::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  std::vector<std::uint8_t> bytes;
  appendLE(bytes, dataBegin_);
  appendLE(bytes, dataEnd_);
  appendLE(bytes, static_cast<std::int32_t>(events_.size()));
  for (const auto& [id, list] : events_) {  // ascending StockId
    appendLE(bytes, id);
    appendLE(bytes, static_cast<std::int32_t>(list.size()));
    appendRecords(bytes, std::span<const ExRightsRecord>(list));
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
