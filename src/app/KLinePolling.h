#pragma once
// What the 5000 ms timer of the K-line page asks for on one tick: today's ticks, or the
// daily bars (which replace the tick wish) on every eighth tick and while few daily bars
// are held.
#include <cstdint>

#include "market/StockCache.h"

namespace ostrel {

inline constexpr int kPollIntervalMs = 5000;
inline constexpr int kDailyPollEvery = 8;
inline constexpr int kFewDailyBars = 9;

// tick counts from 1.
constexpr std::uint32_t klinePollRequest(int tick, int dailyBarsHeld) {
  return dailyBarsHeld <= kFewDailyBars || tick % kDailyPollEvery == 0 ? kWantDaily : kWantTicks;
}

}  // namespace ostrel
