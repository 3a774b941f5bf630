#pragma once
// The capital-flow sub-charts of the intraday view (ids 3 to 9 and 11) and the big-order
// panel of the side column (kind 14). Their series are built from the day's ticks at the
// chart's update step, so the charts always agree with the tick list; a paint only draws.
#include <array>
#include <vector>

#include "gfx/Canvas.h"
#include "market/CapitalFlow.h"
#include "market/Records.h"

namespace ostrel {

inline constexpr Color kMainLine{255, 0, 0};        // 主力, the large class
inline constexpr Color kBigHolderLine{255, 255, 0}; // 大户, the medium class
inline constexpr Color kRetailLine{255, 0, 255};    // 散户, the small class

// The fill, frame, title and separator every sub-chart starts with; returns the plot
// below the separator.
Rect drawSubChartFrame(Canvas& canvas, Rect area, const char* title);

// What a capital-flow sub-chart draws.
struct CapitalFlowSeries {
  CapitalSeries capital;         // ids 3 to 8
  BigTradeSeries bigTrades;      // id 9
  TradeCountSeries tradeCounts;  // id 11
  friend bool operator==(const CapitalFlowSeries&, const CapitalFlowSeries&) = default;
};
// The series of sub-chart id over the day's ticks; empty for any other id.
CapitalFlowSeries capitalFlowSeries(int id, const std::vector<TickRecord>& ticks);

// Sub-charts 3 to 9 and 11 with the series of capitalFlowSeries; false for any other id.
// label is the colour of the value grid's labels.
bool drawCapitalSubChart(Canvas& canvas, int id, Rect area, const CapitalFlowSeries& series, bool index, Color label);

// The order-size panel: pies of the buy and sell volumes by class, amounts and net volumes.
void drawBigOrderPanel(Canvas& canvas, Rect area, const OrderSizeStats& stats);

// The buy-side percentages of the pie legend: the first three classes truncated, the small
// class takes the rest; all 0 without volume.
std::array<int, 4> orderSharePercents(const std::array<float, 4>& volumes);

}  // namespace ostrel
