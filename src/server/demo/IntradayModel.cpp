/*
 * Turns a day's shape (open, high, low, close, volume, tick and limits) into intraday data.
 * pathThrough draws a price path that starts at the open, ends at the close and reaches the high
 * and the low; minuteDay and tickDay put volume along such a path with allocateLots so the parts
 * add up exactly, and tickDay adds the opening auction, order-book sides and a closing snapshot.
 * fiveMinuteBars groups points into bars, and sessionPointTime and barTime map point and bar
 * numbers to clock times. Every random draw comes from DemoRandom seeded by the caller, so the
 * same seed repeats the same day.
 */
#include "server/demo/IntradayModel.h"

#include <algorithm>
#include <cmath>

#include "server/demo/DemoRandom.h"

namespace ostrel::demo {
namespace {

constexpr std::int64_t kMinute = 60;
// Times are seconds after the day's start, added to a day value.
constexpr std::int64_t kMorningOpen = 9 * 3600 + 30 * 60;
constexpr std::int64_t kAfternoonOpen = 13 * 3600;
constexpr std::int64_t kAuctionStart = 9 * 3600 + 15 * 60;
constexpr std::int64_t kAuctionMatch = 9 * 3600 + 25 * 60;
constexpr int kAuctionQuotes = 200;  // 09:15:00 .. 09:24:57 every 3 seconds
// Point 0 is the auction match; the remaining points split evenly into a morning half and an
// afternoon half.
constexpr int kHalfSessionPoints = (kSessionPoints - 1) / 2;
// Lots times price gives thousands of yuan with this; amounts are whole thousands, as
// the quote server sends them.
constexpr double kAmountPerLotYuan = 100.0 / 1000.0;

// Trading is heavier after the open and before the close.
double intradayWeight(double fraction) {
  // About 2.8 at the open, near 1.0 at midday and about 1.9 at the close.
  return 1.0 + 1.8 * std::exp(-fraction * 14.0) + 0.9 * std::exp(-(1.0 - fraction) * 12.0);
}

// Splits a whole number of lots over weights so that the parts add up exactly.
std::vector<double> allocateLots(double total, const std::vector<double>& weights, double minimum) {
  std::vector<double> parts(weights.size(), minimum);
  const double rest = std::max(0.0, total - minimum * static_cast<double>(weights.size()));
  double weightSum = 0;
  for (double w : weights) weightSum += w;
  double running = 0;
  double given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    const double upTo = std::round(rest * running / weightSum);
    parts[i] += upTo - given;
    given = upTo;
  }
  return parts;
}

}  // namespace

// 10.004 with tick 0.01 gives 10.00.
double roundToTick(double price, double tick) { return std::round(price / tick) * tick; }

// A random walk is bent into a bridge from 0 to 0, scaled so its largest excursion is 70% of the
// range, and laid over the straight line from open to close. Anything above the body is then
// stretched so the top reaches the high, anything below so the bottom reaches the low, and the
// result is rounded to the tick and clamped. Fewer than two points are raised to two.
std::vector<double> pathThrough(const DayShape& shape, int points, std::uint64_t seed) {
  DemoRandom rng(seed);
  const int n = std::max(points, 2);
  std::vector<double> walk(static_cast<std::size_t>(n), 0.0);
  for (int k = 1; k < n; ++k) walk[static_cast<std::size_t>(k)] = walk[static_cast<std::size_t>(k - 1)] + rng.normal();
  const double last = walk.back();
  // The floor avoids dividing by zero when the walk never leaves zero.
  double spread = 1e-9;
  for (int k = 0; k < n; ++k) {
    // Subtracting the final value's linear share makes the last point exactly 0.
    walk[static_cast<std::size_t>(k)] -= last * k / (n - 1);  // a bridge from 0 to 0
    spread = std::max(spread, std::fabs(walk[static_cast<std::size_t>(k)]));
  }
  const double scale = (shape.high - shape.low) / spread * 0.7;
  std::vector<double> path(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    path[static_cast<std::size_t>(k)] =
        shape.open + (shape.close - shape.open) * k / (n - 1) + scale * walk[static_cast<std::size_t>(k)];
  }
  // The ends are pinned to the exact open and close after adding noise.
  path.front() = shape.open;
  path.back() = shape.close;
  // Stretch what lies above the body to the high and what lies below it to the low.
  const double top = std::max(shape.open, shape.close);
  const double bottom = std::min(shape.open, shape.close);
  const double highest = *std::max_element(path.begin(), path.end());
  const double lowest = *std::min_element(path.begin(), path.end());
  for (double& price : path) {
    // With top 10, high 10.5 and highest 10.2, a point at 10.1 becomes 10 + 0.1 × 0.5 / 0.2 =
    // 10.25, and the highest point lands on 10.5.
    if (price > top) price = highest > top ? top + (price - top) * (shape.high - top) / (highest - top) : top;
    if (price < bottom) price = lowest < bottom ? bottom - (bottom - price) * (bottom - shape.low) / (bottom - lowest) : bottom;
  }
  if (n > 2) {
    // If nothing rose above the body but the high lies above it, a random inner point is set to
    // the high; the low is handled the same way below.
    if (highest <= top && shape.high > top) path[static_cast<std::size_t>(rng.between(1, n - 2))] = shape.high;
    if (lowest >= bottom && shape.low < bottom) {
      int k = rng.between(1, n - 2);
      // The low moves one step away from the point holding the high; this needs more than three
      // points.
      if (path[static_cast<std::size_t>(k)] == shape.high && n > 3) k = k == 1 ? 2 : k - 1;
      path[static_cast<std::size_t>(k)] = shape.low;
    }
  }
  // Rounding is followed by a clamp, so no point leaves the day's range.
  for (double& price : path) price = std::clamp(roundToTick(price, shape.tick), shape.low, shape.high);
  return path;
}

IntradayPoints minuteDay(const DayShape& shape, std::uint64_t seed) {
  // A second generator, seeded differently, draws the volumes, so they do not shift the path's
  // draws.
  DemoRandom rng(seed ^ 0x5A5A5A5Aull);
  const auto path = pathThrough(shape, kMinutePoints, seed);
  std::vector<double> weights(path.size());
  // At least one tick, so a flat day does not divide by zero.
  const double range = std::max(shape.high - shape.low, shape.tick);
  for (std::size_t k = 0; k < path.size(); ++k) {
    const double move = k == 0 ? 0.0 : std::fabs(path[k] - path[k - 1]) / range;
    // The first minute weighs 6; others follow the time-of-day weight, grow with the price move (a
    // move of a whole range multiplies by 26) and get log-normal noise.
    weights[k] = (k == 0 ? 6.0 : intradayWeight(static_cast<double>(k) / kMinutePoints)) * (1.0 + 25.0 * move) *
                 rng.logNormal(1.0, 0.5);
  }
  const auto lots = allocateLots(shape.volume, weights, 0.0);
  IntradayPoints points;
  for (std::size_t k = 0; k < path.size(); ++k) {
    points.price.push_back(static_cast<float>(path[k]));
    points.volume.push_back(static_cast<float>(lots[k]));
    points.amount.push_back(static_cast<float>(std::round(lots[k] * path[k] * kAmountPerLotYuan)));
  }
  return points;
}

// Point 0 is the 09:25 auction match, points up to the half count from 09:30 and the rest from
// 13:00.
std::int64_t sessionPointTime(std::int64_t day, int point) {
  if (point <= 0) return day + kAuctionMatch;
  if (point <= kHalfSessionPoints) return day + kMorningOpen + kSessionStep * point;
  return day + kAfternoonOpen + kSessionStep * (point - kHalfSessionPoints);
}

// Times mark bar ends: bar 0 ends at 09:35 and the first afternoon bar at 13:05.
std::int64_t barTime(std::int64_t day, int bar) {
  if (bar < kBarsPerDay / 2) return day + kMorningOpen + 5 * kMinute * (bar + 1);
  return day + kAfternoonOpen + 5 * kMinute * (bar - kBarsPerDay / 2 + 1);
}

// Points after the first are split into kBarsPerDay equal groups and the first bar also takes
// point 0: with 241 points and 48 bars each bar has 5, bar 0 covering points 0–5 and bar 1 points
// 6–10. Points past kBarsPerDay × perBar fall outside every bar.
std::vector<KBar> fiveMinuteBars(std::int64_t day, const IntradayPoints& points) {
  const int n = static_cast<int>(points.price.size());
  const int perBar = (n - 1) / kBarsPerDay;
  std::vector<KBar> bars;
  bars.reserve(kBarsPerDay);
  for (int b = 0; b < kBarsPerDay; ++b) {
    const int first = b == 0 ? 0 : b * perBar + 1;
    const int last = (b + 1) * perBar;
    KBar bar{static_cast<std::int32_t>(barTime(day, b)), points.price[static_cast<std::size_t>(first)], 0, 0,
             points.price[static_cast<std::size_t>(last)], 0, 0};
    bar.high = bar.low = bar.open;
    double volume = 0, amount = 0;
    for (int k = first; k <= last; ++k) {
      const auto i = static_cast<std::size_t>(k);
      bar.high = std::max(bar.high, points.price[i]);
      bar.low = std::min(bar.low, points.price[i]);
      volume += points.volume[i];
      amount += points.amount[i];
    }
    bar.volume = static_cast<float>(volume);
    bar.amount = static_cast<float>(amount);
    bars.push_back(bar);
  }
  return bars;
}

// Decides which 3-second points trade, draws a path over just those points and spreads the volume
// over them with at least one lot each. It then emits 200 auction quotes, one tick per trade with
// a one-level book, a session grid and a closing snapshot.
TickDay tickDay(const DayShape& shape, StockId id, std::uint64_t seed) {
  DemoRandom rng(seed ^ 0xA5A5A5A5ull);
  TickDay day;

  // Which 3-second points trade: busy and quiet spells, more trading near open and close.
  const double lotsPerPoint = shape.volume / kSessionPoints;
  // 20 lots a point gives 0.5; the clamp keeps thin and heavy stocks within 0.15–0.9.
  const double liquidity = std::clamp(lotsPerPoint / 40.0, 0.15, 0.9);
  std::vector<int> traded{0};
  double activity = 1.0;
  for (int g = 1; g < kSessionPoints; ++g) {
    // Each point has a 0.4% chance to switch regime: quiet (0.25) 30%, normal (1.0) 45%, busy
    // (2.2) 25%.
    if (rng.chance(0.004)) {
      const double draw = rng.uniform();
      activity = draw < 0.3 ? 0.25 : draw < 0.75 ? 1.0 : 2.2;
    }
    const double p = liquidity * activity * intradayWeight(static_cast<double>(g) / kSessionPoints) / 1.6;
    // Point 0 always trades as the opening match and the last point always trades, so the path's
    // close lands on the session's final point.
    if (g == kSessionPoints - 1 || rng.chance(std::min(p, 0.97))) traded.push_back(g);
  }

  const auto path = pathThrough(shape, static_cast<int>(traded.size()), seed);
  // At least two lots per trade, so the one-lot minimum of each leaves some volume to spread.
  const double volume = std::max(shape.volume, 2.0 * static_cast<double>(traded.size()));
  std::vector<double> weights(path.size());
  const double range = std::max(shape.high - shape.low, shape.tick);
  for (std::size_t k = 0; k < path.size(); ++k) {
    const double move = k == 0 ? 0.0 : std::fabs(path[k] - path[k - 1]) / range;
    // The opening match weighs 150 times an ordinary trade before the move and noise factors.
    weights[k] = (k == 0 ? 150.0 : 1.0) * (1.0 + 60.0 * move) * rng.logNormal(1.0, 0.8);
  }
  const auto lots = allocateLots(volume, weights, 1.0);

  // Opening auction: indicative prices settling towards the open, no trade yet.
  const double spread = std::max(shape.tick, std::fabs(shape.open - shape.reference) + shape.reference * 0.01);
  for (int q = 0; q < kAuctionQuotes; ++q) {
    // settle falls from 1 towards 0, so the indicative price converges on the open.
    const double settle = 1.0 - static_cast<double>(q) / kAuctionQuotes;
    const double price = std::clamp(roundToTick(shape.open + spread * settle * rng.normal() * 0.5, shape.tick),
                                    shape.limitDown, shape.limitUp);
    // Matched volume grows from 20% towards 100% of the opening trade's lots.
    const double matched = std::round(lots[0] * (0.2 + 0.8 * q / kAuctionQuotes) * rng.logNormal(1.0, 0.2));
    const double unmatched = std::round(matched * rng.uniform(0.05, 0.4));
    const bool buyersLeft = rng.chance(0.5);
    // Auction quotes have no traded volume; bid and ask both sit at the indicative price, and the
    // unmatched volume goes to one side chosen at random.
    day.ticks.push_back(TickRecord{static_cast<std::int32_t>(shape.day + kAuctionStart + kSessionStep * q),
                                   static_cast<float>(price), 0, 0, static_cast<float>(price),
                                   static_cast<float>(matched + (buyersLeft ? unmatched : 0)), static_cast<float>(price),
                                   static_cast<float>(matched + (buyersLeft ? 0 : unmatched))});
  }

  day.grid.price.assign(kSessionPoints, 0);
  day.grid.volume.assign(kSessionPoints, 0);
  day.grid.amount.assign(kSessionPoints, 0);
  double cumulativeVolume = 0, cumulativeAmount = 0;
  for (std::size_t k = 0; k < traded.size(); ++k) {
    const double price = path[k];
    const double amount = std::round(lots[k] * price * kAmountPerLotYuan);
    cumulativeVolume += lots[k];
    cumulativeAmount += amount;
    const auto g = static_cast<std::size_t>(traded[k]);
    day.grid.volume[g] = static_cast<float>(lots[k]);
    day.grid.amount[g] = static_cast<float>(amount);

    TickRecord tick{static_cast<std::int32_t>(sessionPointTime(shape.day, traded[k])), static_cast<float>(price),
                    static_cast<float>(cumulativeVolume), static_cast<float>(cumulativeAmount), 0, 0, 0, 0};
    const float bookVolume = static_cast<float>(std::round(rng.logNormal(std::max(lotsPerPoint * 3.0, 5.0), 0.7)));
    const float otherVolume = static_cast<float>(std::round(rng.logNormal(std::max(lotsPerPoint * 3.0, 5.0), 0.7)));
    // At a limit only one side of the book is shown, with twenty times the volume.
    if (price >= shape.limitUp - shape.tick / 2) {
      tick.bidPrice = static_cast<float>(price);
      tick.bidVolume = bookVolume * 20;  // sealed at the limit: buyers queue, nobody sells
    } else if (price <= shape.limitDown + shape.tick / 2) {
      tick.askPrice = static_cast<float>(price);
      tick.askVolume = bookVolume * 20;
    } else if (rng.chance(0.5)) {  // a buyer took the offer
      tick.askPrice = static_cast<float>(price);
      tick.askVolume = bookVolume;
      tick.bidPrice = static_cast<float>(roundToTick(price - shape.tick, shape.tick));
      tick.bidVolume = otherVolume;
    } else {
      tick.bidPrice = static_cast<float>(price);
      tick.bidVolume = bookVolume;
      tick.askPrice = static_cast<float>(roundToTick(price + shape.tick, shape.tick));
      tick.askVolume = otherVolume;
    }
    day.ticks.push_back(tick);
  }
  // Between trades the grid carries the last price.
  float lastPrice = static_cast<float>(path.front());
  // Point 0 always trades, so the grid starts at the path's first price and carries each trade's
  // price until the next.
  for (std::size_t k = 0, g = 0; g < static_cast<std::size_t>(kSessionPoints); ++g) {
    if (k < traded.size() && static_cast<std::size_t>(traded[k]) == g) lastPrice = static_cast<float>(path[k++]);
    day.grid.price[g] = lastPrice;
  }
  day.volume = cumulativeVolume;
  day.amount = cumulativeAmount;

  QuoteSnapshot& snap = day.snapshot;
  snap = QuoteSnapshot{};
  // The last tick pushed is the trade at the final session point.
  const TickRecord& closing = day.ticks.back();
  snap.time = closing.time;
  snap.id = id;
  snap.previousClose = static_cast<float>(shape.reference);
  snap.open = static_cast<float>(shape.open);
  snap.high = static_cast<float>(shape.high);
  snap.low = static_cast<float>(shape.low);
  snap.last = static_cast<float>(shape.close);
  snap.volume = static_cast<float>(cumulativeVolume);
  snap.amount = static_cast<float>(cumulativeAmount);
  // Five levels step one tick outward from the closing tick's bid and ask. A level with no price
  // on that side or beyond a limit is left at zero, and only level 0 takes its volume from the
  // closing tick.
  for (int level = 0; level < 5; ++level) {
    const double bid = closing.bidPrice > 0 ? closing.bidPrice - level * shape.tick : 0;
    const double ask = closing.askPrice > 0 ? closing.askPrice + level * shape.tick : 0;
    const bool bidOk = bid >= shape.limitDown - shape.tick / 2 && bid > 0;
    const bool askOk = ask > 0 && ask <= shape.limitUp + shape.tick / 2;
    snap.bidPrice[level] = bidOk ? static_cast<float>(roundToTick(bid, shape.tick)) : 0;
    snap.bidVolume[level] = bidOk ? (level == 0 ? closing.bidVolume : static_cast<float>(std::round(rng.logNormal(std::max(lotsPerPoint * 4, 8.0), 0.8)))) : 0;
    snap.askPrice[level] = askOk ? static_cast<float>(roundToTick(ask, shape.tick)) : 0;
    snap.askVolume[level] = askOk ? (level == 0 ? closing.askVolume : static_cast<float>(std::round(rng.logNormal(std::max(lotsPerPoint * 4, 8.0), 0.8)))) : 0;
  }
  return day;
}

}  // namespace ostrel::demo
