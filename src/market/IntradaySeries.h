#pragma once
// Today's intraday minutes and opening-auction records, derived from the ticks.
#include <cstdint>
#include <ctime>
#include <vector>

#include "market/Records.h"

namespace ostrel {

// One trading minute (slot 0 is 09:30). The auction records use the same layout: time,
// price and, at volumeOfMinute, the larger of the bid-1 and ask-1 volumes.
struct MinuteRecord {
  std::int32_t time;
  float price;
  float average;      // cumulative amount * 1000 / cumulative volume / 100, yuan per share
  float change;       // price - previous close
  float changeRatio;  // change / previous close, a fraction
  float volume;       // cumulative for the day
  float volumeOfMinute;
  float amount;       // cumulative for the day
  float amountOfMinute;
};
static_assert(sizeof(MinuteRecord) == 36);

// The time of minute slot s on the market-local date of `day`: 09:30 + s minutes up to
// slot 120, then 13:00 onward from slot 121.
std::int64_t slotTime(int slot, std::int64_t day);

class IntradaySeries {
 public:
  // Rebuilds from the day's ticks; returns the number of minute records. Untraded minutes
  // take the date of the quote's time, or of `clock` when the quote has none.
  int rebuild(const std::vector<TickRecord>& ticks, const QuoteSnapshot& snapshot,
              std::int64_t clock = std::time(nullptr));

  const std::vector<MinuteRecord>& minutes() const { return minutes_; }
  const std::vector<MinuteRecord>& auctions() const { return auctions_; }

 private:
  std::vector<MinuteRecord> minutes_;
  std::vector<MinuteRecord> auctions_;
};

}  // namespace ostrel
