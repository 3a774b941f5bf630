/*
 * Supplies the server clock and derives from it the session cutoff, the moment up to which today's
 * data is served, plus the day and held-back tests built on market-local dates.
 */
#include "server/handlers/ServerClock.h"

#include <ctime>

#include "market/MarketTime.h"

namespace ostrel {

ServerClock systemClock() {
  return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

ServerClock fixedClock(std::int64_t t) {
  return [t] { return t; };
}

std::optional<std::int64_t> sessionCutoff(std::int64_t now) {
  const std::tm local = marketTime(now);
  const std::int64_t secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Open inclusive, close exclusive: 09:15:00 gives a cutoff, 15:00:00 gives none.
  if (secondOfDay < kSessionOpenSeconds || secondOfDay >= kSessionCloseSeconds) return std::nullopt;
  return now;
}

bool onCutoffDay(std::int64_t t, std::optional<std::int64_t> cutoff) {
  return cutoff && dateKey(t) == dateKey(*cutoff);
}

bool heldBack(std::int64_t t, std::optional<std::int64_t> cutoff) {
  return onCutoffDay(t, cutoff) && t > *cutoff;
}

}  // namespace ostrel
