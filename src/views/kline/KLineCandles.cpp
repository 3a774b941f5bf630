/*
 * Draws the main K-line area: the price grid, one candle per visible bar on the model's price
 * scale, arrow labels at the lowest and highest price, and a "$" for each ex-rights mark.
 * drawCandles reads everything from the model's scale, layout, range and extremes, so these must
 * be current before it runs. Labels and candles share barSlot, so a label's arrow points at its
 * candle's centre.
 */
#include <algorithm>
#include <cstdio>

#include "views/common/BarGeometry.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"
#include "views/common/ValueGrid.h"

namespace ostrel {
namespace {

constexpr int kPriceDecimals = 2;
constexpr int kExtremeLabelHeight = 10;
// An extreme label goes left of its candle when the bar is one of the last visible ones,
// unless the series is so short that the left side would leave the chart.
constexpr int kExtremeLabelLeftMinIndex = 10;
constexpr int kExtremeLabelLastBars = 8;

void drawCandle(Canvas& canvas, const KBar& bar, const BarSlot& slot, const PriceScale& scale,
                const ChartPalette& palette) {
  int yOpen = scale.y(bar.open), yClose = scale.y(bar.close);
  // A flat body is one pixel high.
  if (yOpen == yClose) yClose = bar.open <= bar.close ? yOpen - 1 : yOpen + 1;
  // Rising bars take the rise colour, falling ones the fall colour and unchanged ones the level
  // colour; only a falling body is filled, the others are outlined.
  Color colour = bar.open < bar.close ? palette.rise : bar.open > bar.close ? palette.fall : palette.level;
  Rect body{slot.x0, std::min(yOpen, yClose), slot.bodyRight(), std::max(yOpen, yClose)};
  if (bar.open > bar.close) canvas.fillRect(body, colour);
  else canvas.frameRect(body, colour);
  Pen wick{colour};
  // The wicks run from the high to the body's top and from its bottom to the low, so they never
  // cross the body.
  canvas.drawLine({slot.centre(), scale.y(bar.high)}, {slot.centre(), body.top}, wick);
  canvas.drawLine({slot.centre(), body.bottom}, {slot.centre(), scale.y(bar.low)}, wick);
}

void drawExtremeLabel(Canvas& canvas, const KLineModel& model, int index, double value, bool high) {
  if (index < 0) return;
  const ChartPalette& palette = chartPalette();
  BarSlot slot = barSlot(model.layout().mainDrawing.left, index - model.range.first, model.barPitch);
  int y = model.scale().y(value) - kExtremeLabelRise;
  // Only the high label is held inside the chart's top edge; the low label may go below it.
  if (high) y = std::max(y, model.layout().mainChart.top);
  char text[64];
  // With last 100, a bar at 92 or later that is also past index 10 gets a label ending at its
  // centre and pointing right; every other bar gets one starting at its centre and pointing left.
  if (index > kExtremeLabelLeftMinIndex && index >= model.range.last - kExtremeLabelLastBars) {
    std::snprintf(text, sizeof text, "%.2f-→", value);
    canvas.drawText({0, y, slot.centre(), y + kExtremeLabelHeight}, text, kChartFont, palette.text,
                    {HAlign::Right, VAlign::Center});
  } else {
    std::snprintf(text, sizeof text, "←-%.2f", value);
    canvas.drawText(Point{slot.centre(), y}, text, kChartFont, palette.text);
  }
}

}  // namespace

void drawCandles(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const PriceScale& scale = model.scale();
  const Rect& area = model.layout().mainChart;
  drawValueGrid(canvas, area, kKLineTitleStrip, kKLineMarkStrip, scale.lower, scale.upper, kPriceDecimals,
                model.labels().fromQuote);
  const Rect& drawing = model.layout().mainDrawing;
  const std::vector<KBar>& bars = model.bars();
  for (int i = model.range.first; i <= model.range.last; ++i) {
    BarSlot slot = barSlot(drawing.left, i - model.range.first, model.barPitch);
    // A slot reaching past the drawing's right edge is left out rather than clipped.
    if (slot.right() > drawing.right) continue;
    drawCandle(canvas, bars[i], slot, scale, palette);
  }
  const PriceExtremes& extremes = model.extremes();
  drawExtremeLabel(canvas, model, extremes.lowIndex, extremes.low, false);
  // One bar holding both extremes gets the low label only.
  if (extremes.highIndex != extremes.lowIndex) drawExtremeLabel(canvas, model, extremes.highIndex, extremes.high, true);
  for (const ExRightsMark& mark : model.marks())
    canvas.drawText(Point{mark.hit.left, mark.hit.top}, "$", kChartMarkFont, palette.rise);
}

}  // namespace ostrel
