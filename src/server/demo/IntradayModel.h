#pragma once
// The inside of one trading day: a price path from the open to the close that touches the
// day's high and low, the volume spread over it, the five-minute bars made from it and,
// for the day being shown, the ticks of the session with the opening auction.
#include <cstdint>
#include <vector>

#include "market/Records.h"

namespace ostrel::demo {

inline constexpr int kBarsPerDay = 48;
// The open plus one point per minute.
inline constexpr int kMinutePoints = 241;
// The 09:25 auction match plus one point every 3 seconds of continuous trading.
inline constexpr int kSessionPoints = 4801;
inline constexpr int kSessionStep = 3;

struct DayShape {
  std::int64_t day = 0;  // market-local midnight
  double open = 0, high = 0, low = 0, close = 0;
  double reference = 0;  // the price the day's change and limits are measured from
  double volume = 0;     // lots
  double tick = 0.01;
  double limitUp = 0, limitDown = 0;
};

// Price, volume and amount (thousands of yuan) at each point of a day.
struct IntradayPoints {
  std::vector<float> price;
  std::vector<float> volume;
  std::vector<float> amount;
};

// Prices at each point from open to close reaching high and low exactly, on the price
// grid; endpoints and extremes are the day's own values.
std::vector<double> pathThrough(const DayShape& shape, int points, std::uint64_t seed);

// One point per minute; the volumes add up to the day's volume.
IntradayPoints minuteDay(const DayShape& shape, std::uint64_t seed);

struct TickDay {
  std::vector<TickRecord> ticks;  // auction quotes from 09:15, then trades to 15:00
  IntradayPoints grid;            // last price and per-point volume and amount on the 3-second grid
  QuoteSnapshot snapshot;
  double volume = 0;              // may exceed the shape's volume when trades needed it
  double amount = 0;
};

// Today's session: the traded ticks follow busy and quiet spells.
TickDay tickDay(const DayShape& shape, StockId id, std::uint64_t seed);

// Time of a grid point and of a five-minute bar of a day.
std::int64_t sessionPointTime(std::int64_t day, int point);
std::int64_t barTime(std::int64_t day, int bar);

// Forty-eight bars from the points of a day (241 minute points or the 3-second grid).
std::vector<KBar> fiveMinuteBars(std::int64_t day, const IntradayPoints& points);

double roundToTick(double price, double tick);

}  // namespace ostrel::demo
