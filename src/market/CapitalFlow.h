#pragma once
// Money-flow series of one stock's day, built from its ticks at each use and never stored:
// the running inflow and outflow by trade size, the big trades, the trade counts and the
// order-size statistics. Each builder needs at least two ticks and gives an empty result
// otherwise.
//
// Every series has one record per completed minute slot: walking the ticks, the builder
// appends records whenever a tick opens a later slot than any seen before, so the minute
// in progress when the ticks end has no record (unless a builder says otherwise).
#include <array>
#include <vector>

#include "market/Records.h"

namespace ostrel {

// Trade-size borders in yuan, held as the 32-bit floats the classes compare against.
inline constexpr float kMediumTradeAmount = 100000.0f;
inline constexpr float kLargeTradeAmount = 500000.0f;
inline constexpr float kHugeTradeAmount = 1000000.0f;
// A big trade (大单追踪): at least this amount in thousands of yuan or this many lots.
inline constexpr float kBigTradeThousands = 300.0f;
inline constexpr float kBigTradeLots = 600.0f;

// Running totals of the day in yuan, in the order of CapitalIndex.
enum CapitalIndex {
  kTotalIn, kTotalOut, kTotalNet,
  kSmallIn, kSmallOut, kSmallNet,
  kMediumIn, kMediumOut, kMediumNet,
  kLargeIn, kLargeOut, kLargeNet,
  kCapitalFields,
};
using CapitalRecord = std::array<float, kCapitalFields>;
using CapitalSeries = std::vector<CapitalRecord>;

struct BigTradeMinute {
  float buy = 0;   // lots
  float sell = 0;
  friend bool operator==(const BigTradeMinute&, const BigTradeMinute&) = default;
};
using BigTradeSeries = std::vector<BigTradeMinute>;

using TradeCountSeries = std::vector<int>;

// 特大, 大单, 中单, 小单.
enum OrderClass { kHugeOrders, kLargeOrders, kMediumOrders, kSmallOrders, kOrderClasses };
enum TradeSide { kBuySide, kSellSide };

struct OrderSizeCell {
  float volume = 0;  // lots
  float amount = 0;  // yuan
};
struct OrderSizeStats {
  std::array<std::array<OrderSizeCell, kOrderClasses>, 2> sides{};  // [TradeSide][OrderClass]
  float totalVolume(TradeSide side) const;
};

// The display names of the order classes (UTF-8).
const char* orderClassName(OrderClass c);
OrderClass orderClassOf(float amount);

CapitalSeries buildCapitalSeries(const std::vector<TickRecord>& ticks);
BigTradeSeries buildBigTradeSeries(const std::vector<TickRecord>& ticks);
TradeCountSeries buildTradeCountSeries(const std::vector<TickRecord>& ticks);
OrderSizeStats buildOrderSizeStats(const std::vector<TickRecord>& ticks);

// 买卖力道: per completed minute the largest bid-1 volume (委买) and ask-1 volume (委卖) of
// its ticks; a minute whose 委买 is not above 0 repeats the pair appended before it.
struct BidAskMinute {
  float bid = 0;
  float ask = 0;
  friend bool operator==(const BidAskMinute&, const BidAskMinute&) = default;
};
std::vector<BidAskMinute> buildBidAskSeries(const std::vector<TickRecord>& ticks);

}  // namespace ostrel
