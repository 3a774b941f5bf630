/*
 * Derives per-minute and whole-day money-flow figures from a day's cumulative ticks. A tick's
 * trade is the rise of cumulative volume and amount since the tick before, its direction the
 * change of the last price. walkSlots groups ticks by minuteSlot, and each builder emits entries
 * as slots are passed: running capital totals, big buy and sell volume, trade counts, or peak bid
 * and ask volume. buildOrderSizeStats sums the whole day by side and order class.
 */
#include "market/CapitalFlow.h"

#include <algorithm>

#include "market/MarketTime.h"
#include "market/TickSide.h"

namespace ostrel {
namespace {

constexpr float kThousand = 1000.0f;

// What one tick traded against the tick before it.
struct TickTrade {
  float volume = 0;  // lots; not above 0 is no trade
  float amount = 0;  // yuan
  int direction = 0; // +1 price up (inflow), -1 price down (outflow), 0 unchanged
  bool traded() const { return volume > 0; }
};

TickTrade tradeOf(const TickRecord& previous, const TickRecord& tick) {
  TickTrade t;
  t.volume = tick.volume - previous.volume;
  // The ticks' amount is multiplied by 1000 to give yuan.
  t.amount = (tick.amount - previous.amount) * kThousand;
  t.direction = tick.last > previous.last ? 1 : tick.last < previous.last ? -1 : 0;
  return t;
}

// Walks the ticks in order: append(n) is called before a tick that opens a slot n slots
// past the largest seen so far, then account(i) for every tick (the first too, which has
// no trade of its own).
template <typename Append, typename Account>
void walkSlots(const std::vector<TickRecord>& ticks, Append append, Account account) {
  int largest = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    int slot = minuteSlot(ticks[i].time);
    // A slot at or below the largest seen adds nothing; a first tick in slot 3 calls append(3)
    // before account(0).
    if (slot > largest) {
      append(slot - largest);
      largest = slot;
    }
    account(i);
  }
}

bool enoughTicks(const std::vector<TickRecord>& ticks) { return ticks.size() >= 2; }

}  // namespace

float OrderSizeStats::totalVolume(TradeSide side) const {
  float total = 0;
  for (const OrderSizeCell& cell : sides[side]) total += cell.volume;
  return total;
}

const char* orderClassName(OrderClass c) {
  static const char* const kNames[kOrderClasses] = {"特大", "大单", "中单", "小单"};
  return kNames[c];
}

OrderClass orderClassOf(float amount) {
  if (amount >= kHugeTradeAmount) return kHugeOrders;
  if (amount >= kLargeTradeAmount) return kLargeOrders;
  if (amount >= kMediumTradeAmount) return kMediumOrders;
  return kSmallOrders;
}

CapitalSeries buildCapitalSeries(const std::vector<TickRecord>& ticks) {
  CapitalSeries series;
  if (!enoughTicks(ticks)) return series;
  CapitalRecord totals{};
  walkSlots(
      ticks, [&](int n) { series.insert(series.end(), n, totals); },
      [&](std::size_t i) {
        if (i == 0) return;
        TickTrade t = tradeOf(ticks[i - 1], ticks[i]);
        if (!t.traded() || t.direction == 0) return;
        // The capital series knows three classes; the 特大 border is not one of them.
        int base = t.amount >= kLargeTradeAmount ? kLargeIn : t.amount >= kMediumTradeAmount ? kMediumIn : kSmallIn;
        if (t.direction > 0) {
          totals[kTotalIn] += t.amount;
          totals[kTotalNet] += t.amount;
          totals[base] += t.amount;
          totals[base + 2] += t.amount;
        } else {
          totals[kTotalOut] += t.amount;
          totals[kTotalNet] -= t.amount;
          totals[base + 1] += t.amount;
          totals[base + 2] -= t.amount;
        }
      });
  return series;
}

BigTradeSeries buildBigTradeSeries(const std::vector<TickRecord>& ticks) {
  BigTradeSeries series;
  if (!enoughTicks(ticks)) return series;
  BigTradeMinute pair;
  walkSlots(
      ticks,
      [&](int n) {
        // Pushes the finished slot's pair, then empty pairs for skipped slots; the first call
        // pushes an empty pair for slot 0.
        series.push_back(pair);
        series.insert(series.end(), n - 1, BigTradeMinute{});
        pair = {};
      },
      [&](std::size_t i) {
        if (i == 0) return;
        const TickRecord& previous = ticks[i - 1];
        const TickRecord& tick = ticks[i];
        TickTrade t = tradeOf(previous, tick);
        if (!t.traded()) return;
        // The amount difference is still in thousands here, compared with kBigTradeThousands.
        bool big = tick.amount - previous.amount >= kBigTradeThousands || t.volume >= kBigTradeLots;
        if (!big) return;
        const bool buy = classifyTick(previous, tick, UnchangedPriceRule::AboveFormerAsk) == TickSide::Buy;
        (buy ? pair.buy : pair.sell) += t.volume;
      });
  // The last slot is added only when it holds big buy volume.
  if (pair.buy > 0) series.push_back(pair);
  return series;
}

TradeCountSeries buildTradeCountSeries(const std::vector<TickRecord>& ticks) {
  TradeCountSeries series;
  if (!enoughTicks(ticks)) return series;
  int count = 0;
  walkSlots(
      ticks,
      [&](int n) {
        series.push_back(count);
        // Entry k counts the ticks of slot k whose cumulative volume rose.
        series.insert(series.end(), n - 1, 0);
        count = 0;
      },
      [&](std::size_t i) {
        if (i > 0 && tradeOf(ticks[i - 1], ticks[i]).traded()) ++count;
      });
  if (count > 0) series.push_back(count);
  return series;
}

OrderSizeStats buildOrderSizeStats(const std::vector<TickRecord>& ticks) {
  OrderSizeStats stats;
  if (!enoughTicks(ticks)) return stats;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    TickTrade t = tradeOf(ticks[i - 1], ticks[i]);
    // Unchanged-price trades are left out; unlike the capital series, all four classes are used,
    // 特大 included.
    if (!t.traded() || t.direction == 0) continue;
    OrderSizeCell& cell = stats.sides[t.direction > 0 ? kBuySide : kSellSide][orderClassOf(t.amount)];
    cell.volume += t.volume;
    cell.amount += t.amount;
  }
  return stats;
}

// No two-tick minimum here: a single tick still emits its leading slots.
std::vector<BidAskMinute> buildBidAskSeries(const std::vector<TickRecord>& ticks) {
  std::vector<BidAskMinute> series;
  BidAskMinute running;
  walkSlots(
      ticks,
      [&](int n) {
        for (int k = 0; k < n; ++k) {
          // A slot with no bid peak repeats the previous entry, which fills skipped slots; the
          // first entry is kept as it is.
          series.push_back(running.bid > 0 || series.empty() ? running : series.back());
          running = {};
        }
      },
      [&](std::size_t i) {
        // Every tick, the first included, raises the slot's peaks; the final slot's peaks are
        // never pushed.
        running.bid = std::max(running.bid, ticks[i].bidVolume);
        running.ask = std::max(running.ask, ticks[i].askVolume);
      });
  return series;
}

}  // namespace ostrel
