#pragma once
// The finance figures of all stocks: finance.fin on disk, a complete set from the quote
// server on update.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "market/FinanceRecord.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"

namespace ostrel {

class FinanceManager {
 public:
  // path: the file save() writes until load() names another (none when empty).
  explicit FinanceManager(std::string path = {}) : filePath_(std::move(path)) {}
  FinanceManager(const FinanceManager&) = delete;
  FinanceManager& operator=(const FinanceManager&) = delete;
  ~FinanceManager();

  // False for a missing file or one with a wrong magic or record size (treated as absent).
  bool load(const std::string& path);
  // Replaces the records with a downloaded set; false when none is held afterwards.
  bool update(DataSource& source);
  // Takes a reply payload: begin, end, magic, record size, records. False when the
  // payload was not a finance set (the records are then kept).
  bool merge(const ByteBuffer& payload);
  // Writes finance.fin (records in key order) when a download changed it; false when
  // that failed or there is no file to write.
  bool save();

  std::optional<FinanceRecord> recordOf(StockId id) const;
  std::size_t size() const;
  std::uint32_t dataEnd() const;
  bool dirty() const;

 private:
  mutable std::mutex mutex_;
  std::map<StockId, FinanceRecord> records_;
  std::uint32_t dataBegin_ = 0;
  std::uint32_t dataEnd_ = 0;
  std::string filePath_;
  bool dirty_ = false;
};

}  // namespace ostrel
