#pragma once
// The main-force control index of the control rankings: the share (0-100) of a stock's
// volume of its last 20 days that traded on up days (a close above the close before). Its
// degree 1-4 is the quartile of the index among the A shares (4 the top quarter); the
// accumulation index is the change of the control index over 5 days.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/analysis/MarketSnapshot.h"

namespace ostrel {

inline constexpr int kControlDays = 20;
inline constexpr int kAccumulationDays = 5;

// The index over the kControlDays bars ending `back` bars before the newest; nothing with
// too few bars or no volume.
std::optional<float> controlIndex(const std::vector<KBar>& daily, int back = 0);

// The text replies: up to 50 lines "rank,code,name,index,degree,date" (name UTF-8, index
// with two decimals, date of the newest bar YYYYMMDD), largest index first.
std::string controlTopText(const MarketSnapshot& market);
std::string accumulationTopText(const MarketSnapshot& market);

}  // namespace ostrel
