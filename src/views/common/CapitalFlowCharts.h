#pragma once
// The capital-flow sub-charts of the intraday view (ids 3 to 9 and 11) and the big-order
// panel of the side column (kind 14). Each builds its series from the day's ticks at every
// paint, so the charts always agree with the tick list.
#include <array>
#include <vector>

#include "market/Records.h"
#include "gfx/Canvas.h"

namespace ostrel {

inline constexpr Color kMainLine{255, 0, 0};        // 主力, the large class
inline constexpr Color kBigHolderLine{255, 255, 0}; // 大户, the medium class
inline constexpr Color kRetailLine{255, 0, 255};    // 散户, the small class

// The fill, frame, title and separator every sub-chart starts with; returns the plot
// below the separator.
Rect drawSubChartFrame(Canvas& canvas, Rect area, const char* title);

// Sub-charts 3 to 9 and 11; false for any other id.
bool drawCapitalSubChart(Canvas& canvas, int id, Rect area, const std::vector<TickRecord>& ticks, bool index);

// The order-size panel: pies of the buy and sell volumes by class, amounts and net volumes.
void drawBigOrderPanel(Canvas& canvas, Rect area, const std::vector<TickRecord>& ticks);

// The buy-side percentages of the pie legend: the first three classes truncated, the small
// class takes the rest; all 0 without volume.
std::array<int, 4> orderSharePercents(const std::array<float, 4>& volumes);

}  // namespace ostrel
