/*
 * Reads a stock's recorded tick file and replays its ticks into the day's running quote.
 * readTickFile checks the file's size before parsing it. SessionQuote keeps the last tick and a
 * running open, high and low, and snapshot and row combine these with the closing snapshot's id,
 * previous close and deeper book levels.
 */
#include "market/SessionQuote.h"

#include <algorithm>

#include "market/DataFile.h"

namespace ostrel {

FileState readTickFile(const std::string& path, TickFile& out) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return FileState::Missing;
  const std::size_t size = bytes->size();
  // The size must be one snapshot plus whole ticks: 116 + 3 × 32 = 212 bytes reads three ticks,
  // while 213 bytes is Damaged. out is changed only on Read.
  if (size < sizeof(QuoteSnapshot) || (size - sizeof(QuoteSnapshot)) % sizeof(TickRecord) != 0)
    return FileState::Damaged;
  out.snapshot = *readRecord<QuoteSnapshot>(bytes->data(), size, 0);
  out.ticks.clear();
  out.ticks.reserve((size - sizeof(QuoteSnapshot)) / sizeof(TickRecord));
  for (std::size_t offset = sizeof(QuoteSnapshot); offset < size; offset += sizeof(TickRecord))
    out.ticks.push_back(*readRecord<TickRecord>(bytes->data(), size, offset));
  return FileState::Read;
}

SessionQuote::SessionQuote(const QuoteSnapshot& closing) : closing_(closing) {}

void SessionQuote::take(const TickRecord& tick) {
  // The last tick is kept even when it has no volume, so auction ticks still set the last price
  // and best levels.
  last_ = tick;
  any_ = true;
  if (!(tick.volume > 0) || !(tick.last > 0)) return;
  // open_ stays 0 until the first trade, which seeds open, high and low together.
  if (!(open_ > 0)) open_ = high_ = low_ = tick.last;
  high_ = std::max(high_, tick.last);
  low_ = std::min(low_, tick.last);
}

QuoteSnapshot SessionQuote::snapshot(std::int32_t time) const {
  QuoteSnapshot out{};
  out.id = closing_.id;
  out.previousClose = closing_.previousClose;
  // Before any tick, only the id, the previous close and the caller's time are filled.
  out.time = any_ ? last_.time : time;
  if (!any_) return out;
  out.open = open_;
  out.high = high_;
  out.low = low_;
  out.last = last_.last;
  out.volume = last_.volume;
  out.amount = last_.amount;
  // The ticks carry the best levels only; the deeper levels keep the closing book's
  // spacing and volumes, moved to the current best price.
  const auto fillSide = [](float best, float bestVolume, const float* closingPrices, const float* closingVolumes,
                           float* prices, float* volumes) {
    if (!(best > 0)) return;
    prices[0] = best;
    volumes[0] = bestVolume;
    // Without a closing best price the offsets have no anchor, so only level 0 is filled.
    if (!(closingPrices[0] > 0)) return;
    for (int level = 1; level < 5; ++level) {
      // Example: closing bids 10.00, 9.99, 9.98 with a current best of 10.50 give 10.50, 10.49,
      // 10.48, each with its closing volume; a missing closing level ends the side.
      const float price = closingPrices[level] > 0 ? best + (closingPrices[level] - closingPrices[0]) : 0;
      if (!(price > 0)) break;
      prices[level] = price;
      volumes[level] = closingVolumes[level];
    }
  };
  fillSide(last_.bidPrice, last_.bidVolume, closing_.bidPrice, closing_.bidVolume, out.bidPrice, out.bidVolume);
  fillSide(last_.askPrice, last_.askVolume, closing_.askPrice, closing_.askVolume, out.askPrice, out.askVolume);
  return out;
}

QuoteTableRow SessionQuote::row(std::int32_t time) const {
  const QuoteSnapshot s = snapshot(time);
  // Built from snapshot, so a row follows the same rules as a snapshot.
  return QuoteTableRow{s.time, s.id, s.last, s.volume, s.amount, s.previousClose, s.open, s.high, s.low};
}

}  // namespace ostrel
