#pragma once
// The list of stocks that exist, with their names: codelist.dat, the synchronous update
// from the quote server and the lookups the views use. Lookups return copies.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "market/Pinyin.h"
#include "market/Records.h"
#include "net/DataSource.h"

namespace ostrel {

class CodeList {
 public:
  explicit CodeList(InitialsConverter initials = &pinyinInitials) : initials_(initials) {}
  CodeList(const CodeList&) = delete;
  CodeList& operator=(const CodeList&) = delete;
  // Saves the list when it changed.
  ~CodeList();

  // Reads the file's header and 14-byte entries (a short last entry is ignored); false
  // when the file is absent or shorter than its header.
  bool load(const std::string& path);
  // Asks the server for the list newer than dataEnd; a reply replaces the whole list.
  // True when the list holds at least one stock afterwards.
  bool update(DataSource& source);
  // load(path) then update().
  bool loadAndUpdate(const std::string& path, DataSource& source);
  // Writes the list when it changed; false otherwise or when the file cannot be written.
  bool save();

  int count() const;
  StockId idAt(int index) const;        // 0 when out of range
  int indexOf(StockId id) const;        // 0 when absent
  StockId idOfCode(const std::string& code) const;  // 0 when absent
  std::uint16_t marketOf(StockId id) const;         // market letters, 0 when absent
  bool isIndex(StockId id) const;
  std::string codeOf(StockId id) const;
  std::string nameOf(StockId id) const;
  std::string pinyinOf(StockId id) const;
  std::uint32_t dataBegin() const;
  std::uint32_t dataEnd() const;
  bool dirty() const;

 private:
  void clearLocked();
  void addLocked(const CodeListEntry& entry);
  void addEntriesLocked(const std::uint8_t* data, std::size_t size, std::size_t offset);
  const StockInfo* findLocked(StockId id) const;

  InitialsConverter initials_;
  mutable std::mutex mutex_;
  std::vector<StockId> ids_;
  std::map<StockId, StockInfo> infos_;
  std::map<std::string, StockId> byCode_;
  std::uint32_t dataBegin_ = 0;
  std::uint32_t dataEnd_ = 0;
  std::string filePath_;
  bool dirty_ = false;
};

}  // namespace ostrel
