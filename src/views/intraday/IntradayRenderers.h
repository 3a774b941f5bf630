#pragma once
// The elements of the intraday chart, each drawn from a const model. paintIntraday draws
// them in order over the whole cell, so a paint never depends on what the surface held.
#include "gfx/Canvas.h"
#include "views/intraday/IntradayModel.h"

namespace ostrel {

void paintIntraday(Canvas& canvas, const IntradayModel& model);

void drawIntradayTimeAxis(Canvas& canvas, const IntradayModel& model);
void drawIntradayTitle(Canvas& canvas, const IntradayModel& model);
// The frames, grid lines and labels of the price and volume areas.
void drawIntradayGrid(Canvas& canvas, const IntradayModel& model);
// Price, average, volume and (for an index) the five-minute change bars.
void drawIntradayLines(Canvas& canvas, const IntradayModel& model);
void drawAuctionStrip(Canvas& canvas, const IntradayModel& model);
// The sub-chart of the model's id: 量比, 买卖力道 or a capital-flow chart.
void drawIntradaySubChart(Canvas& canvas, const IntradayModel& model);
void drawVolumeRatioChart(Canvas& canvas, const IntradayModel& model, Rect area);
void drawBuySellForceChart(Canvas& canvas, const IntradayModel& model, Rect area);
void drawIntradaySideColumn(Canvas& canvas, const IntradayModel& model);
void drawIntradayInfoBox(Canvas& canvas, const IntradayModel& model);
void drawIntradayCrossHair(Canvas& canvas, const IntradayModel& model);
// The tick, minute and big-order list pages.
void drawIntradayList(Canvas& canvas, const IntradayModel& model);

}  // namespace ostrel
