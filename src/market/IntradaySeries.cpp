/*
 * Turns a day's ticks, whose volume and amount are cumulative, into minute and auction records.
 * slotTime maps a slot to clock time. rebuild lays out slots and fills each traded slot from the
 * last tick falling in it. It derives per-minute volume from differences of the cumulative
 * figures, carries prices into untraded slots and drops trailing slots that have no volume.
 */
#include "market/IntradaySeries.h"

#include <algorithm>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr int kLastMorningSlot = 120;
constexpr int kAfternoonGap = 89;  // minutes added from slot 121 on: 11:31 + 89 = 13:00
constexpr std::int64_t kOpenSeconds = (9 * 60 + 30) * 60;

float averagePrice(const TickRecord& tick) {
  // Amount is in thousands of yuan and volume in lots: 500 and 100 give 500000 / 100 / 100 = 50
  // yuan a share.
  return tick.volume > 0 ? tick.amount * 1000.0f / tick.volume / 100.0f : 0.0f;
}

}  // namespace

std::int64_t slotTime(int slot, std::int64_t day) {
  std::tm tm = marketTime(day);
  std::int64_t midnight = marketMidnight(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // Slot 120 is 9:30 + 120 minutes = 11:30; slot 121 adds 210 minutes, giving 13:00.
  int minutes = slot <= kLastMorningSlot ? slot : slot + kAfternoonGap;
  return midnight + kOpenSeconds + minutes * 60;
}

int IntradaySeries::rebuild(const std::vector<TickRecord>& ticks, const QuoteSnapshot& snapshot,
                            std::int64_t clock) {
  const float previousClose = snapshot.previousClose;
  const bool firstBuild = minutes_.empty();
  minutes_.clear();
  auctions_.clear();

  // A first build lays out every slot, a later one only up to the quote time's slot. The loop
  // pushes before it breaks, so there are lastSlot + 1 records, and at least one even for a
  // negative lastSlot, which keeps minutes_[0] valid below.
  const int lastSlot = firstBuild ? kMinuteSlotsPerDay - 1 : auctionMinuteSlot(snapshot.time);
  // Untraded minutes take the date of the quote, so a past day keeps its own date.
  const std::int64_t day = snapshot.time > 0 ? snapshot.time : clock;
  for (int s = 0; s < kMinuteSlotsPerDay; ++s) {
    MinuteRecord record{};
    record.time = static_cast<std::int32_t>(slotTime(s, day));
    minutes_.push_back(record);
    if (s >= lastSlot) break;
  }

  float auctionPrice = 0;
  const TickRecord* previousUsable = nullptr;
  // The last traded tick before the minute being filled: the base of its volume when the
  // minute before had no trade.
  const TickRecord* beforeMinute = nullptr;
  int minuteOfPrevious = -1;
  for (const auto& tick : ticks) {
    const int s = auctionMinuteSlot(tick.time);
    // A negative slot marks a tick outside the trading minutes. It is kept as an auction record
    // when it has a price, and the first such tick with volume sets the opening price.
    if (s < 0) {
      if (tick.last > 0) {
        if (!(auctionPrice > 0) && tick.volume > 0) auctionPrice = tick.last;
        MinuteRecord auction{};
        auction.time = tick.time;
        auction.price = tick.last;
        auction.volumeOfMinute = std::max(tick.bidVolume, tick.askVolume);
        auctions_.push_back(auction);
      }
      continue;
    }
    if (!(tick.volume > 0)) continue;
    // A tick past the laid-out slots ends the walk, so no later tick is read.
    if (s >= static_cast<int>(minutes_.size())) break;
    // The base changes only when a new minute starts, so all ticks of one minute share it, and the
    // last of them leaves its values in the record.
    if (s != minuteOfPrevious) beforeMinute = previousUsable;

    MinuteRecord& record = minutes_[static_cast<std::size_t>(s)];
    record.time = tick.time;
    record.price = tick.last;
    record.average = averagePrice(tick);
    record.change = tick.last - previousClose;
    record.changeRatio = previousClose != 0 ? (tick.last - previousClose) / previousClose : 0.0f;
    record.volume = tick.volume;
    record.amount = tick.amount;
    if (s == 0) {
      // The 09:30 minute shows the opening auction's price when there was one.
      if (tick.last > 0) {
        if (auctionPrice > 0) record.price = auctionPrice;
      } else {
        record.price = previousClose;
        record.average = previousClose;
      }
      record.volumeOfMinute = tick.volume;
      record.amountOfMinute = tick.amount;
    } else {
      const MinuteRecord& before = minutes_[static_cast<std::size_t>(s - 1)];
      record.volumeOfMinute = tick.volume - before.volume;
      record.amountOfMinute = tick.amount - before.amount;
      // When the slot before had no trade, its volume is 0 and the difference equals the day's
      // total, so the last traded tick becomes the base. For example, 1000 at slot 5, nothing at
      // slot 6 and 1300 at slot 7 give 300 for slot 7.
      if (record.volumeOfMinute == tick.volume && beforeMinute) {
        record.volumeOfMinute = tick.volume - beforeMinute->volume;
        record.amountOfMinute = tick.amount - beforeMinute->amount;
      }
    }
    previousUsable = &tick;
    minuteOfPrevious = s;
  }

  // With no trade at 09:30 the previous close is shown.
  if (!(minutes_[0].price > 0)) {
    minutes_[0].price = previousClose;
    minutes_[0].average = previousClose;
  }
  // Untraded slots take the price and average of the slot before and keep a volume of 0.
  for (std::size_t i = 1; i < minutes_.size(); ++i) {
    if (!(minutes_[i].price > 0)) {
      minutes_[i].price = minutes_[i - 1].price;
      minutes_[i].average = minutes_[i - 1].average;
    }
  }
  while (!minutes_.empty() && !(minutes_.back().volume > 0)) minutes_.pop_back();
  // Trailing untraded slots are gone, so the count is 0 when no minute traded.
  return static_cast<int>(minutes_.size());
}

}  // namespace ostrel
