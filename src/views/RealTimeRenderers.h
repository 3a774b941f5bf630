#pragma once
// The elements of the intraday chart, each drawn from a const model. paintRealTime draws
// them in order over the whole cell, so a paint never depends on what the surface held.
#include "views/Canvas.h"
#include "views/RealTimeModel.h"

namespace ostrel {

void paintRealTime(Canvas& canvas, const RealTimeModel& model);

void drawRealTimeTimeAxis(Canvas& canvas, const RealTimeModel& model);
void drawRealTimeTitle(Canvas& canvas, const RealTimeModel& model);
// The frames, grid lines and labels of the price and volume areas.
void drawRealTimeGrid(Canvas& canvas, const RealTimeModel& model);
// Price, average, volume and (for an index) the five-minute change bars.
void drawRealTimeLines(Canvas& canvas, const RealTimeModel& model);
void drawAuctionStrip(Canvas& canvas, const RealTimeModel& model);
// The sub-chart of the model's id: 量比, 买卖力道 or a capital-flow chart.
void drawRealTimeSubChart(Canvas& canvas, const RealTimeModel& model);
void drawVolumeRatioChart(Canvas& canvas, const RealTimeModel& model, Rect area);
void drawBuySellForceChart(Canvas& canvas, const RealTimeModel& model, Rect area);
void drawRealTimeSideColumn(Canvas& canvas, const RealTimeModel& model);
void drawRealTimeInfoBox(Canvas& canvas, const RealTimeModel& model);
void drawRealTimeCrossHair(Canvas& canvas, const RealTimeModel& model);
// The tick, minute and big-order list pages.
void drawRealTimeList(Canvas& canvas, const RealTimeModel& model);

}  // namespace ostrel
