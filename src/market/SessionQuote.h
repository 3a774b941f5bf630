#pragma once
// A stock's quote of the day as of some moment, built from its ticks in time order: the
// reference server's view of a session that is still unfolding, and the rows of a recorded
// day that the live feed takes.
#include <cstdint>
#include <string>
#include <vector>

#include "market/Records.h"

namespace ostrel {

// fenbi/<id>.fbl: the day's closing snapshot, then the ticks in ascending time.
struct TickFile {
  QuoteSnapshot snapshot{};
  std::vector<TickRecord> ticks;
};

enum class FileState { Missing, Damaged, Read };

// Damaged: shorter than a snapshot, or ending in a partial tick.
FileState readTickFile(const std::string& path, TickFile& out);

class SessionQuote {
 public:
  // The closing snapshot gives the id, the previous close and the depth of the order book
  // below its best levels; nothing of its prices or volumes shows before a tick says so.
  explicit SessionQuote(const QuoteSnapshot& closing);

  // Ticks must come in time order. Ticks without cumulative volume are auction quotes:
  // they set the last (indicative) price and the best levels but no open, high or low.
  void take(const TickRecord& tick);

  // As of the last tick taken; before any tick, stamped with `time` and empty of trades.
  QuoteSnapshot snapshot(std::int32_t time) const;
  QuoteTableRow row(std::int32_t time) const;

 private:
  QuoteSnapshot closing_;
  TickRecord last_{};
  bool any_ = false;
  float open_ = 0, high_ = 0, low_ = 0;
};

}  // namespace ostrel
