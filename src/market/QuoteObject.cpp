/*
 * Recognises ST stock names, and computes the volume ratio of a snapshot against recent daily
 * bars.
 */
#include "market/QuoteObject.h"

#include <algorithm>

#include "market/MarketTime.h"

namespace ostrel {

bool isSpecialTreatment(const std::string& name) {
  if (!name.empty() && name[0] == '*') return true;
  if (name.size() > 1 && name[1] == '*') return true;
  return name.rfind("ST", 0) == 0;
}

std::optional<float> volumeRatio(const QuoteSnapshot& snapshot, const std::vector<KBar>& dailyBars, int n) {
  if (!(snapshot.volume > 0) || n <= 0) return std::nullopt;
  const int today = dateKey(snapshot.time);
  double total = 0;
  int found = 0;
  for (auto it = dailyBars.rbegin(); it != dailyBars.rend() && found < n; ++it) {
    if (dateKey(it->time) >= today) continue;
    total += it->volume;
    ++found;
  }
  if (found == 0 || total <= 0) return std::nullopt;
  // Minutes so far are auctionMinuteSlot plus one, clamped to at least 1. At 10:00 this gives 31
  // minutes, and any time before 09:30 gives 1.
  const int minutes = std::max(1, auctionMinuteSlot(snapshot.time) + 1);
  // Each past day's volume is spread over all 242 slots, so after 15:00 the ratio compares whole
  // days.
  const double perMinuteHistory = total / found / kMinuteSlotsPerDay;
  return static_cast<float>(snapshot.volume / minutes / perMinuteHistory);
}

}  // namespace ostrel
