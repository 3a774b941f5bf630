#pragma once
// Today's trade reports of one stock with its latest quote snapshot, kept in
// fenbi/<id>.fbl and refreshed from the quote server.
#include <vector>

#include "market/DataSeries.h"
#include "market/Records.h"

namespace ostrel {

class TickSeries : public DataSeries {
 public:
  static constexpr std::int64_t kFutureMargin = 259200;  // 3 days past "now" as request end

  explicit TickSeries(StockId id = 0);
  ~TickSeries() override;

  // Reads the snapshot and, when it is from today (by the service clock), today's ticks
  // without repeated reports. A snapshot of another day stays loaded but load fails.
  bool load(const std::string& path, StockId stockId) override;
  // Writes snapshot and ticks when dirty.
  bool save(const std::string& path) override;
  // Queues the ticks since the last one held.
  bool request(bool earlier) override;
  // Takes a reply: prefix, wire snapshot, wire ticks. A reply with no ticks at all empties
  // the day; ticks of an older day than the new snapshot are dropped. Saves at once.
  bool feed(StockId stockId, const ByteBuffer* payload) override;

  QuoteSnapshot snapshot() const;
  std::vector<TickRecord> ticks() const;
  float previousClose() const;
  bool hasTicks() const;

  // The view copy's intake: takes everything when source has changed; clears its flag.
  bool copyFrom(TickSeries& source);

 private:
  void updateStateLocked();

  QuoteSnapshot snapshot_{};
  std::vector<TickRecord> ticks_;
};

}  // namespace ostrel
