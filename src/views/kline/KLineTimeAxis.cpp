/*
 * Draws the time axis row at the bottom of the chart column, with labels where the bar times cross
 * a period boundary. The period picks both a strftime format and a comparison of two broken-down
 * times. The loop walks the visible range, carrying the previous bar's time forward. Labels that
 * would overlap the one before are dropped.
 */
#include <algorithm>
#include <ctime>

#include "market/MarketTime.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"

namespace ostrel {
namespace {

constexpr int kLabelTop = 2;  // below the time-axis row's top

// A label marks the first bar of a new month (day chart), a new day (minute charts) or a
// new year (week to year charts).
struct AxisRule {
  // The strftime format of the label: "%m" prints the month, "%d" the day of the month and "%y"
  // the two-digit year.
  const char* format;
  bool (*starts)(const std::tm& before, const std::tm& now);
};

// The lambdas capture nothing, so they convert to the plain function pointer in AxisRule.
// Comparing the year as well as the month or day-of-year catches the same month or day falling in
// a different year.
AxisRule axisRule(KPeriod period) {
  if (period == KPeriod::Day)
    return {"%m", [](const std::tm& a, const std::tm& b) { return a.tm_mon != b.tm_mon || a.tm_year != b.tm_year; }};
  if (isMinutePeriod(period))
    return {"%d", [](const std::tm& a, const std::tm& b) { return a.tm_yday != b.tm_yday || a.tm_year != b.tm_year; }};
  return {"%y", [](const std::tm& a, const std::tm& b) { return a.tm_year != b.tm_year; }};
}

}  // namespace

void drawTimeAxis(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const Rect& column = model.layout().chartColumn;
  // The row spans the column's width and the bottom kTimeAxisRow pixels. It is cleared before the
  // column frame is drawn over it.
  Rect row{column.left, column.bottom - kTimeAxisRow + 1, column.right, column.bottom};
  canvas.fillRect(row, palette.background);
  canvas.frameRect(column, palette.frame);
  if (!model.hasVisibleBars()) return;
  const VisibleRange& range = model.range;
  const std::vector<KBar>& bars = model.bars();
  AxisRule rule = axisRule(model.period);
  int labelTop = column.bottom - kTimeAxisRow + kLabelTop;
  // Holds the right edge of the last label drawn; it starts just left of the column so the first
  // label always fits.
  int lastRight = column.left - 1;
  // The time before the first visible bar seeds the comparison, so the first bar in view can still
  // start a new month or day. When range.first is 0, index 0 is used and no label results.
  std::tm before = marketTime(bars[std::max(range.first - 1, 0)].time);
  for (int i = range.first; i <= range.last; ++i) {
    std::tm now = marketTime(bars[i].time);
    // Bar 0 never gets a label because there is no earlier bar to compare it with.
    bool starts = i > 0 && rule.starts(before, now);
    before = now;
    if (!starts) continue;
    int x = barSlot(model.layout().mainDrawing.left, i - range.first, model.barPitch).x0;
    // Skips a label that would overlap the last one. For example, a label at x 100 that is 14
    // pixels wide sets lastRight to 114, and the next boundary at x 110 is dropped.
    if (x <= lastRight) continue;
    char label[16];
    // strftime returns 0 when the text does not fit the buffer, and such a label is skipped.
    if (std::strftime(label, sizeof label, rule.format, &now) == 0) continue;
    canvas.drawText(Point{x, labelTop}, label, kChartFont, palette.axisText);
    lastRight = x + canvas.measureText(label, kChartFont).width;
  }
}

}  // namespace ostrel
