/*
 * Holds the stock list in three views under one mutex: ids_ as a sorted vector for positions,
 * infos_ by id and byCode_ by code text. load reads the file, update replaces the contents from a
 * server reply and marks them dirty, and save, also run by the destructor, writes them to the last
 * path given to load. Public methods take mutex_; the Locked helpers expect it already held.
 */
#include "market/CodeList.h"

#include <algorithm>
#include <cstring>

#include "market/DataFile.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr std::size_t kHeaderSize = 8;

// The id written back to the file is rebuilt from the market letters and the code text.
StockId storedId(const StockInfo& info) {
  // An unknown market letter pair falls back to SH, and when no id can be made from the code the
  // id held in memory is written.
  auto market = marketFromLetters(info.marketLetters).value_or(Market::SH);
  return makeStockId(market, info.code).value_or(info.id);
}

}  // namespace

CodeList::~CodeList() { save(); }

void CodeList::clearLocked() {
  ids_.clear();
  infos_.clear();
  byCode_.clear();
}

void CodeList::addLocked(const CodeListEntry& entry) {
  // A repeated id keeps its first entry and one place in the list.
  if (infos_.contains(entry.id)) return;
  StockInfo info = makeStockInfo(entry, initials_);
  // emplace leaves an existing code alone, so a code shared by two ids maps to the first one
  // added.
  byCode_.emplace(info.code, info.id);
  infos_.emplace(info.id, std::move(info));
  ids_.push_back(entry.id);
}

void CodeList::addEntriesLocked(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  // Reads whole entries until readRecord gives nothing, then re-sorts ids_, which the binary
  // search in indexOf needs.
  for (;; offset += sizeof(CodeListEntry)) {
    auto entry = readRecord<CodeListEntry>(data, size, offset);
    if (!entry) break;
    addLocked(*entry);
  }
  std::sort(ids_.begin(), ids_.end());
}

bool CodeList::load(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The path is kept even when reading fails, so a later update and save create the file there;
  // entries are added to those already held, not replacing them.
  filePath_ = path;
  auto bytes = readWholeFile(path);
  if (!bytes || bytes->size() < kHeaderSize) return false;
  dataBegin_ = readLE<std::uint32_t>(*bytes, 0).value_or(0);
  dataEnd_ = readLE<std::uint32_t>(*bytes, 4).value_or(0);
  addEntriesLocked(bytes->data(), bytes->size(), kHeaderSize);
  return true;
}

bool CodeList::update(DataSource& source) {
  trace("->下载股票代码数据\n");
  std::uint32_t begin;
  {
    std::lock_guard lock(mutex_);
    // Only the cursor is read under the lock; the request runs unlocked so lookups can proceed
    // meanwhile.
    begin = dataEnd_;
  }
  ByteBuffer reply;
  const auto now = static_cast<std::uint32_t>(serviceNow());
  // Only a reply with its begin and end prefix can be read; anything shorter leaves the
  // list as loaded.
  if (source.request(REQ_CODE_LIST, 0, begin, now, reply) && reply.size() >= kPayloadPrefixSize) {
    tracef("code mem size =%d\n", static_cast<int>(reply.size()));
    std::lock_guard lock(mutex_);
    // A reply replaces the whole list, including dataBegin_ and dataEnd_, and marks it for saving.
    clearLocked();
    dataBegin_ = *reply.u32At(0);
    dataEnd_ = *reply.u32At(4);
    addEntriesLocked(reply.data(), reply.size(), kPayloadPrefixSize);
    dirty_ = true;
  }
  std::lock_guard lock(mutex_);
  return !ids_.empty();
}

bool CodeList::loadAndUpdate(const std::string& path, DataSource& source) {
  // load's result is ignored, so a missing file still leads to a server update.
  load(path);
  return update(source);
}

bool CodeList::save() {
  std::lock_guard lock(mutex_);
  if (!dirty_ || filePath_.empty()) return false;
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + ids_.size() * sizeof(CodeListEntry));
  appendLE(out, dataBegin_);
  appendLE(out, dataEnd_);
  // Entries are written in sorted id order, each name cut to the entry's field with the rest left
  // zero by entry{}.
  for (StockId id : ids_) {
    const StockInfo& info = infos_.at(id);
    CodeListEntry entry{};
    entry.id = storedId(info);
    std::memcpy(entry.name, info.name.data(), std::min(info.name.size(), sizeof entry.name));
    appendRecord(out, entry);
  }
  // dirty_ stays set when writing fails, so the destructor tries again.
  if (!writeWholeFile(filePath_, out.data(), out.size())) return false;
  dirty_ = false;
  return true;
}

const StockInfo* CodeList::findLocked(StockId id) const {
  auto it = infos_.find(id);
  return it == infos_.end() ? nullptr : &it->second;
}

int CodeList::count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(ids_.size());
}

StockId CodeList::idAt(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) return 0;
  return ids_[index];
}

int CodeList::indexOf(StockId id) const {
  std::lock_guard lock(mutex_);
  auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (it == ids_.end() || *it != id) return 0;
  return static_cast<int>(it - ids_.begin());
}

StockId CodeList::idOfCode(const std::string& code) const {
  std::lock_guard lock(mutex_);
  auto it = byCode_.find(code);
  return it == byCode_.end() ? 0 : it->second;
}

std::uint16_t CodeList::marketOf(StockId id) const {
  std::lock_guard lock(mutex_);
  const StockInfo* info = findLocked(id);
  return info ? info->marketLetters : 0;
}

bool CodeList::isIndex(StockId id) const {
  std::lock_guard lock(mutex_);
  const StockInfo* info = findLocked(id);
  return info && info->index;
}

std::string CodeList::codeOf(StockId id) const {
  std::lock_guard lock(mutex_);
  const StockInfo* info = findLocked(id);
  return info ? info->code : std::string();
}

std::string CodeList::nameOf(StockId id) const {
  std::lock_guard lock(mutex_);
  const StockInfo* info = findLocked(id);
  return info ? info->name : std::string();
}

std::string CodeList::pinyinOf(StockId id) const {
  std::lock_guard lock(mutex_);
  const StockInfo* info = findLocked(id);
  return info ? info->initials : std::string();
}

std::uint32_t CodeList::dataBegin() const {
  std::lock_guard lock(mutex_);
  return dataBegin_;
}

std::uint32_t CodeList::dataEnd() const {
  std::lock_guard lock(mutex_);
  return dataEnd_;
}

bool CodeList::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

}  // namespace ostrel
