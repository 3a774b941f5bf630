#pragma once
// The ex-rights events of all stocks: pwr.dat on disk, a complete set from the quote
// server on update.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "market/ExRightsFile.h"
#include "market/Records.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"

namespace ostrel {

class ExRightsManager {
 public:
  // path: the file save() writes until load() names another (none when empty).
  explicit ExRightsManager(std::string path = {}) : filePath_(std::move(path)) {}
  ExRightsManager(const ExRightsManager&) = delete;
  ExRightsManager& operator=(const ExRightsManager&) = delete;
  // Saves the events when a download changed them.
  ~ExRightsManager();

  // Reads pwr.dat; true when its header was read (a later short block keeps what was
  // read before it).
  bool load(const std::string& path);
  // Asks the server for the events since the last update; false when no stock has
  // events afterwards.
  bool update(DataSource& source);
  // Replaces every list with a downloaded set (a null payload is ignored).
  void merge(const ByteBuffer* payload);
  // Writes pwr.dat when a download changed the events; false when that failed.
  bool save(const std::string& path);
  // Writes to the file of the constructor or of the last load; false when there is none.
  bool save();

  // Copies a stock's events (sorted by date); false, leaving out alone, when it has none.
  bool eventsOf(StockId id, std::vector<ExRightsRecord>& out) const;
  // Every stock's events.
  std::map<StockId, std::vector<ExRightsRecord>> allEvents() const;

  std::uint32_t dataBegin() const;
  std::uint32_t dataEnd() const;
  bool dirty() const;
  std::size_t stockCount() const;
  std::string filePath() const;

 private:
  mutable std::mutex mutex_;
  std::map<StockId, std::vector<ExRightsRecord>> events_;
  std::string filePath_;
  bool dirty_ = false;
  std::uint32_t dataBegin_ = 0;
  std::uint32_t dataEnd_ = 0;
};

}  // namespace ostrel
