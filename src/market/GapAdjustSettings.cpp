/*
 * Reads the gap settings from atomics and returns the defaults for a stored 0 or -1.
 */
#include "market/GapAdjustSettings.h"

#include "market/MarketTime.h"

namespace ostrel {

std::int64_t GapAdjustSettings::defaultStartDate() { return marketMidnight(2004, 5, 10); }

std::int64_t GapAdjustSettings::startDate() const {
  std::int64_t value = startDate_;
  // Any other value, negative ones included, is returned as stored.
  return value == 0 || value == -1 ? defaultStartDate() : value;
}

std::int64_t GapAdjustSettings::gapPercent() const {
  std::int64_t value = gapPercent_;
  return value == 0 || value == -1 ? kDefaultPercent : value;
}

}  // namespace ostrel
