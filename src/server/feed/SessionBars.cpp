/*
 * Maps times of a session day onto 48 five-minute bars: 24 from 9:30 and 24 from 13:00, each
 * stamped with its end. It then builds bars from a day's ticks, whose volume and amount are
 * cumulative. fiveMinuteBarsOfTicks walks the bars in order, and each bar consumes the ticks whose
 * index is at or below its own, so the ticks must be in time order.
 */
#include "server/feed/SessionBars.h"

#include <algorithm>

namespace ostrel {
namespace {

constexpr std::int64_t kMorningOpen = 9 * 3600 + 30 * 60;
constexpr std::int64_t kAfternoonOpen = 13 * 3600;
constexpr std::int64_t kBarSeconds = 300;
constexpr int kBarsPerHalf = 24;

int barsStarted(std::int64_t secondsIn) {
  // ceil(secondsIn / 300) - 1: a trade at a bar's end belongs to it.
  return secondsIn <= 0 ? 0 : static_cast<int>((secondsIn + kBarSeconds - 1) / kBarSeconds) - 1;
}

}  // namespace

int fiveMinuteBarIndex(std::int64_t day, std::int64_t t) {
  const std::int64_t second = t - day;
  // The clamp at 23 puts lunch-break times in the morning's last bar. For example, 11:35 gives
  // 7500 seconds, then 24, clamped to 23. Times after 15:00 clamp to 47 the same way.
  if (second < kAfternoonOpen) return std::min(barsStarted(second - kMorningOpen), kBarsPerHalf - 1);
  return kBarsPerHalf + std::min(barsStarted(second - kAfternoonOpen), kBarsPerHalf - 1);
}

std::int64_t fiveMinuteBarTime(std::int64_t day, int index) {
  // Index 0 ends at 9:35, 23 at 11:30, 24 at 13:05 and 47 at 15:00.
  if (index < kBarsPerHalf) return day + kMorningOpen + kBarSeconds * (index + 1);
  return day + kAfternoonOpen + kBarSeconds * (index - kBarsPerHalf + 1);
}

std::vector<KBar> fiveMinuteBarsOfTicks(std::int64_t day, const std::vector<TickRecord>& ticks, std::int64_t upTo) {
  std::vector<KBar> bars;
  float volumeBefore = 0, amountBefore = 0;
  std::size_t next = 0;
  for (int index = 0; index < 2 * kBarsPerHalf; ++index) {
    const std::int64_t end = fiveMinuteBarTime(day, index);
    if (end > upTo) break;
    // Close starts from the previous bar's close, so a bar without trades carries the last price.
    KBar bar{static_cast<std::int32_t>(end), 0, 0, 0, bars.empty() ? 0.0f : bars.back().close, 0, 0};
    bool traded = false;
    const float volumeAtStart = volumeBefore, amountAtStart = amountBefore;
    for (; next < ticks.size() && fiveMinuteBarIndex(day, ticks[next].time) <= index; ++next) {
      const TickRecord& tick = ticks[next];
      // A tick is a trade only when cumulative volume rose and the price is positive; other ticks
      // are passed over.
      if (!(tick.volume > volumeBefore) || !(tick.last > 0)) continue;
      if (!traded) bar.open = bar.high = bar.low = tick.last;
      traded = true;
      bar.high = std::max(bar.high, tick.last);
      bar.low = std::min(bar.low, tick.last);
      bar.close = tick.last;
      volumeBefore = tick.volume;
      amountBefore = tick.amount;
    }
    // One difference of the cumulative figures, so no rounding adds up over a bar.
    bar.volume = volumeBefore - volumeAtStart;
    bar.amount = amountBefore - amountAtStart;
    if (!traded) {
      if (bars.empty()) continue;
      bar.open = bar.high = bar.low = bar.close;
    }
    bars.push_back(bar);
  }
  return bars;
}

}  // namespace ostrel
