/*
 * Converts in-memory bars, quote rows, ticks and snapshots to their wire structs field by field,
 * and offers append and u32At for building and reading byte bodies. Every price goes through
 * thousandths and every volume or amount through quantity, so NaN and non-positive values become 0
 * and values past 32 bits become the maximum.
 */
#pragma once
// Memory records turned back into their wire form, and small byte helpers shared by the
// handlers. Prices become whole thousandths; quantities are clamped to 32 bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "market/Records.h"

namespace ostrel::wire {

using Bytes = std::vector<std::uint8_t>;

// Rounds to the nearest thousandth, so 10.25 becomes 10250; NaN and values at or below 0 give 0,
// and a result at or past 4294967295 is clamped to it.
inline std::uint32_t thousandths(float price) {
  if (!(price > 0)) return 0;
  const double scaled = std::round(static_cast<double>(price) * 1000.0);
  return scaled >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(scaled);
}

// Truncates toward zero, so 300.7 gives 300.
inline std::uint32_t quantity(float value) {
  if (!(value > 0)) return 0;
  return value >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

inline WireBar toWire(const KBar& bar) {
  return WireBar{bar.time,           thousandths(bar.open),   thousandths(bar.high),  thousandths(bar.low),
                 thousandths(bar.close), quantity(bar.volume), quantity(bar.amount)};
}

inline WireQuoteTableRow toWire(const QuoteTableRow& row) {
  return WireQuoteTableRow{row.time,          row.id,
                           thousandths(row.last), quantity(row.volume),
                           quantity(row.amount), thousandths(row.previousClose),
                           thousandths(row.open), thousandths(row.high),
                           thousandths(row.low)};
}

inline WireTickRecord toWire(const TickRecord& tick) {
  return WireTickRecord{tick.time,
                        thousandths(tick.last),
                        quantity(tick.volume),
                        quantity(tick.amount),
                        thousandths(tick.bidPrice),
                        quantity(tick.bidVolume),
                        thousandths(tick.askPrice),
                        quantity(tick.askVolume)};
}

inline WireQuoteSnapshot toWire(const QuoteSnapshot& snapshot) {
  WireQuoteSnapshot out{};
  out.time = snapshot.time;
  out.id = snapshot.id;
  out.previousClose = thousandths(snapshot.previousClose);
  out.open = thousandths(snapshot.open);
  out.high = thousandths(snapshot.high);
  out.low = thousandths(snapshot.low);
  out.last = thousandths(snapshot.last);
  out.volume = quantity(snapshot.volume);
  out.amount = quantity(snapshot.amount);
  for (int level = 0; level < 5; ++level) {
    out.bidPrice[level] = thousandths(snapshot.bidPrice[level]);
    out.bidVolume[level] = quantity(snapshot.bidVolume[level]);
    out.askPrice[level] = thousandths(snapshot.askPrice[level]);
    out.askVolume[level] = quantity(snapshot.askVolume[level]);
  }
  return out;
}

template <class Record>
void append(Bytes& body, const Record& record) {
  // Copies the record's in-memory layout, padding included, in host byte order.
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  body.insert(body.end(), p, p + sizeof record);
}

// Reads four bytes in host order; the caller must keep offset + 4 within bytes.
inline std::uint32_t u32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

}  // namespace ostrel::wire
