#pragma once
// The elements of the K-line chart, each drawn from a const model. paintKLine draws them
// all in order over the whole client rectangle, so a paint never depends on what the
// surface held before.
#include "gfx/Canvas.h"
#include "views/kline/KLineModel.h"

namespace ostrel {

void paintKLine(Canvas& canvas, const KLineModel& model);

void drawSideColumn(Canvas& canvas, const KLineModel& model);
void drawTimeAxis(Canvas& canvas, const KLineModel& model);
// The main chart's background, frame and title; returns where the formula title starts.
int drawMainChartFrame(Canvas& canvas, const KLineModel& model);
// The value grid and the candles with their extreme labels and ex-rights marks.
void drawCandles(Canvas& canvas, const KLineModel& model);
void drawMainFormula(Canvas& canvas, const KLineModel& model, int titleX);
void drawPanes(Canvas& canvas, const KLineModel& model);
void drawPaneButtons(Canvas& canvas, const KLineModel& model);
void drawInfoBox(Canvas& canvas, const KLineModel& model);
void drawCrossHair(Canvas& canvas, const KLineModel& model);
// The user's drawings of the period's family, clipped to the bars' area.
void drawDrawings(Canvas& canvas, const KLineModel& model);
void drawDrawingToolbar(Canvas& canvas, const KLineModel& model);
// A picked range of bars: its edges, and the panel of its figures once picked.
void drawInterval(Canvas& canvas, const KLineModel& model);
// The splitter line and the zoom rectangle while they are dragged.
void drawDragFeedback(Canvas& canvas, const KLineModel& model);

}  // namespace ostrel
