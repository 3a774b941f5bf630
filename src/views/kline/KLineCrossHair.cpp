/*
 * Paints two overlays on a drawn K-line chart: the cursor cross with its price and date labels,
 * and the feedback of a splitter or zoom drag. Both draw their lines in XOR mode inside a
 * CanvasStateSaver scope, so the earlier draw op is back before the label boxes are filled
 * normally. drawCrossHair reads the cursor, selection, pointer and scale from the model;
 * drawDragFeedback reads only the model's drag state and the chart column.
 */
#include <algorithm>
#include <cstdio>

#include "market/MarketTime.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"

namespace ostrel {
namespace {

constexpr Color kLabelBoxFill{0, 0, 128};
constexpr int kPriceBoxWidth = 55;
constexpr int kPriceBoxHalfHeight = 9;
constexpr int kDateBoxHalfWidth = 30;
constexpr int kDateBoxTop = -2;      // relative to the date label row
constexpr int kDateBoxBottom = 16;
constexpr int kCursorLineGap = 3;    // the cursor's vertical line stops above the date box
constexpr const char* kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// A label in a box no wider than its text.
void labelBox(Canvas& canvas, Rect box, const std::string& text) {
  const ChartPalette& palette = chartPalette();
  int width = canvas.measureText(text, kChartBoxFont).width + 2;
  // Only the right edge moves, so the box stays anchored at its left; e.g. text 40 wide gives 42,
  // and a 55-wide box ends 42 past its left, while text wider than the box never widens it.
  if (width < box.width()) box.right = box.left + width;
  canvas.fillRect(box, kLabelBoxFill);
  canvas.frameRect(box, palette.frame);
  canvas.drawText(box, text, kChartBoxFont, palette.text, {HAlign::Center, VAlign::Center});
}

}  // namespace

void drawCrossHair(Canvas& canvas, const KLineModel& model) {
  int cursor = model.range.cursor;
  // Nothing is drawn while the cross is off, there is no cursor bar (-1), or the scale cannot map
  // prices yet.
  if (!model.crossHairOn || cursor < 0 || !model.scale().usable()) return;
  const ChartPalette& palette = chartPalette();
  const Rect& column = model.layout().chartColumn;
  const Rect& drawing = model.layout().mainDrawing;
  const KBar& bar = model.bars()[cursor];
  // barSlot counts slots from the first visible bar, so an index is shifted by range.first before
  // it is placed.
  auto centreOf = [&](int i) { return barSlot(drawing.left, i - model.range.first, model.barPitch).centre(); };
  int x = centreOf(cursor);
  int dateRow = column.bottom - kDateLabelRise;
  // Without a pointer the line follows the cursor bar's close.
  int y = model.scale().y(bar.close);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bar.close));
  std::string label = text;
  // A pointer x of zero or more means the pointer is over the chart; the line and price label then
  // follow it instead of the close.
  if (model.pointer.x >= 0) {
    y = model.pointer.y;
    label = model.valueUnderPointer(model.pointer);
  }
  {
    CanvasStateSaver saver(canvas);
    canvas.setDrawOp(DrawOp::Xor);
    Pen pen{palette.crossHair};
    // The other selected bars get full-height lines, but only those inside the visible range,
    // since others have no slot on screen.
    for (int i : model.selection)
      if (i != cursor && i >= model.range.first && i <= model.range.last)
        canvas.drawLine({centreOf(i), drawing.bottom}, {centreOf(i), drawing.top}, pen);
    canvas.drawLine({x, dateRow - kCursorLineGap}, {x, drawing.top}, pen);
    canvas.drawLine({column.left, y}, {column.right - 1, y}, pen);
  }
  if (!label.empty())
    labelBox(canvas, {column.right + 1, y - kPriceBoxHalfHeight, column.right + 1 + kPriceBoxWidth, y + kPriceBoxHalfHeight},
             label);
  std::tm tm = marketTime(bar.time);
  std::snprintf(text, sizeof text, "%04d/%02d/%02d/%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                kWeekdays[std::clamp(tm.tm_wday, 0, 6)]);
  labelBox(canvas, {x - kDateBoxHalfWidth, dateRow + kDateBoxTop, x + kDateBoxHalfWidth, dateRow + kDateBoxBottom}, text);
}

void drawDragFeedback(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const KLineDrag& drag = model.drag;
  const Rect& column = model.layout().chartColumn;
  if (drag.splitter < 0 && !drag.zooming) return;
  CanvasStateSaver saver(canvas);
  canvas.setDrawOp(DrawOp::Xor);
  if (drag.splitter >= 0) canvas.drawLine({column.left, drag.splitterY}, {column.right - 1, drag.splitterY}, Pen{palette.crossHair});
  if (drag.zooming) {
    // The corners are ordered so a drag in any direction frames the same box; the +1 makes the
    // right and bottom edges include the end pixel.
    Rect r{std::min(drag.zoomStart.x, drag.zoomEnd.x), std::min(drag.zoomStart.y, drag.zoomEnd.y),
           std::max(drag.zoomStart.x, drag.zoomEnd.x) + 1, std::max(drag.zoomStart.y, drag.zoomEnd.y) + 1};
    canvas.frameRect(r, palette.rubberBand);
  }
}

}  // namespace ostrel
