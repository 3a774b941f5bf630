#pragma once
// The binary ranking lists of type N: for each list the top 50 stocks of the
// A shares by its measure (direction 1, largest first) followed by the bottom 50
// (direction -1, smallest first; for type 1 the longest falling runs), as the records of
// net/RankingRecord.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/RankingRecord.h"
#include "server/analysis/MarketSnapshot.h"

namespace ostrel {

inline constexpr std::size_t kRankingListLength = 50;

// Nothing for an unknown type.
std::optional<std::vector<std::uint8_t>> rankingRecords(int type, const MarketSnapshot& market);

// Consecutive closes above (rising) or below (falling) the one before, ending with the
// newest close; the newest close includes the session's quote when it traded after the
// last stored bar. `change` is the price move over the run.
struct PriceRun {
  int days = 0;
  bool rising = false;
  float last = 0;
  float change = 0;
};
PriceRun priceRun(const MarketStock& stock);

}  // namespace ostrel
