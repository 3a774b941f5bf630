#pragma once
// The exchange calendar of the demo market: weekdays without the public holidays.
#include <cstdint>
#include <vector>

namespace ostrel::demo {

// True when the market trades on that date (weekday and no holiday).
bool isTradingDate(int year, int month, int day);

// The session the market shows at time now: today from the 09:15 auction on when today
// trades, else the last trading day before.
std::int64_t sessionDay(std::int64_t now);

// Market-local midnights of the trading days from about calendarDays before the session
// day up to and including it, ascending.
std::vector<std::int64_t> tradingDays(std::int64_t now, int calendarDays);

}  // namespace ostrel::demo
