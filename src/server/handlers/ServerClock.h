#pragma once
// The server's clock and the trading session it implies. A data directory may hold the
// whole of today's session ahead of time (the demo market does); while the clock is inside
// the session's hours, the data of that day is served only up to the clock, so the session
// unfolds as a live one would.
#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

// Unix seconds.
using ServerClock = std::function<std::int64_t()>;

ServerClock systemClock();
// A clock that always reads t (repeatable runs and tests).
ServerClock fixedClock(std::int64_t t);

// From the opening auction at 09:15 to the close at 15:00, market-local.
inline constexpr std::int64_t kSessionOpenSeconds = 9 * 3600 + 15 * 60;
inline constexpr std::int64_t kSessionCloseSeconds = 15 * 3600;

// now itself when it falls within the session's hours of its market-local day, else
// nothing: outside those hours every day is served whole.
std::optional<std::int64_t> sessionCutoff(std::int64_t now);

// True when t lies on the cutoff's market-local day after the cutoff: data not yet
// "happened" and held back.
bool heldBack(std::int64_t t, std::optional<std::int64_t> cutoff);

// True when t lies on the market-local day of the cutoff.
bool onCutoffDay(std::int64_t t, std::optional<std::int64_t> cutoff);

}  // namespace ostrel
