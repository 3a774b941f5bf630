// The user's drawings over the candles, the drawing toolbar, and a picked interval with its
// figures.
#include <algorithm>

#include "market/MarketTypes.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {
namespace {

// Each handle square reaches 3 pixels either side of its point; the +1 on the far edges in
// drawShape takes in the last pixel, so a handle is 7 pixels across.
constexpr int kHandleHalf = 3;
constexpr Color kToolbarFace{32, 32, 48};
constexpr Color kToolbarActive{96, 96, 24};
constexpr Color kIntervalFrame{255, 255, 0};
constexpr int kPanelWidth = 170;
constexpr int kPanelLineHeight = 16;
constexpr int kPanelPadding = 4;

// Strokes the shape's lines with the drawing's colour, width and style, its fill segments with a
// plain pen of the same colour, and its labels in the chart font. Handles are added only for the
// selected drawing, so an unselected drawing shows none.
void drawShape(Canvas& canvas, const ChartDrawing& drawing, const DrawingShape& shape, bool selected) {
  const Pen pen{drawing.color, drawing.width, drawing.style};
  for (const auto& [from, to] : shape.lines) canvas.drawLine(from, to, pen);
  const Pen fill{drawing.color};
  for (const auto& [from, to] : shape.fill) canvas.drawLine(from, to, fill);
  for (const ShapeLabel& label : shape.labels) canvas.drawText(label.at, label.text, kChartFont, drawing.color);
  if (!selected) return;
  for (Point handle : shape.handles)
    canvas.fillRect({handle.x - kHandleHalf, handle.y - kHandleHalf, handle.x + kHandleHalf + 1, handle.y + kHandleHalf + 1},
                    drawing.color);
}

}  // namespace

// Nothing is drawn until the axes are usable. Only drawings of the current period's family are
// shown, clipped to the bars' area.
void drawDrawings(Canvas& canvas, const KLineModel& model) {
  const ChartAxes axes = model.axes();
  if (!axes.usable()) return;
  // The saver restores the canvas state, clip included, when the function returns, so later
  // renderers are not clipped to the bars' area.
  CanvasStateSaver saver(canvas);
  canvas.clipTo(model.layout().mainDrawing);
  const DrawingFamily family = drawingFamily(model.period);
  const auto& items = model.drawings.items();
  // The index runs over the whole list, not just the shown family, because drawingEdit.selected is
  // a position in that full list.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].family != family) continue;
    // drawingShape gives nothing when a drawing cannot be placed against the current axes, and
    // such a drawing is skipped.
    if (auto shape = drawingShape(items[i], axes))
      drawShape(canvas, items[i], *shape, static_cast<int>(i) == model.drawingEdit.selected);
  }
}

// One button per tool, from 0 up to kDrawingToolCount - 1, each filled with the active colour when
// it is the current tool. The cast assumes the tools are numbered in that order from 0.
void drawDrawingToolbar(Canvas& canvas, const KLineModel& model) {
  if (!model.drawingEdit.toolbarShown) return;
  const ChartPalette& palette = chartPalette();
  const Rect& area = model.layout().mainDrawing;
  for (int k = 0; k < kDrawingToolCount; ++k) {
    const auto tool = static_cast<DrawingTool>(k);
    const Rect button = toolButtonRect(area, tool);
    canvas.fillRect(button, model.drawingEdit.tool == tool ? kToolbarActive : kToolbarFace);
    canvas.frameRect(button, palette.frame);
    canvas.drawText(button, toolCaption(tool), kChartFont, palette.text, {HAlign::Center, VAlign::Center});
  }
}

// A pick is drawn only when both ends are set and it is either still being dragged or already has
// figures. The two dotted edges are clipped to the visible bars. For example, a pick from bar 120
// back to bar 80 with bars 100 to 150 on screen gives first 100 and last 120.
void drawInterval(Canvas& canvas, const KLineModel& model) {
  const IntervalPick& pick = model.interval;
  if (pick.from < 0 || pick.to < 0 || (!pick.dragging && !pick.stats)) return;
  const ChartPalette& palette = chartPalette();
  const Rect& area = model.layout().mainDrawing;
  const int first = std::max(std::min(pick.from, pick.to), model.range.first);
  const int last = std::min(std::max(pick.from, pick.to), model.range.last);
  // first exceeds last when the pick lies wholly off screen. The edges are then skipped, but the
  // figures panel is still drawn.
  if (first <= last) {
    const BarSlot from = barSlot(area.left, first - model.range.first, model.barPitch);
    const BarSlot to = barSlot(area.left, last - model.range.first, model.barPitch);
    const Pen pen{kIntervalFrame, 1, LineStyle::Dotted};
    // The left edge sits one pixel before the first slot and the right edge on the last slot's
    // final pixel column, so both bars lie inside the frame.
    canvas.drawLine({from.x0 - 1, area.top}, {from.x0 - 1, area.bottom - 1}, pen);
    canvas.drawLine({to.right() - 1, area.top}, {to.right() - 1, area.bottom - 1}, pen);
  }
  if (!pick.stats) return;
  const std::vector<std::string> lines = intervalStatsLines(*pick.stats, isMinutePeriod(static_cast<int>(model.period)));
  // Example: six lines give 6 * 16 + 2 * 4 = 104 pixels, with the panel right-aligned in the bars'
  // area at the top.
  const int height = static_cast<int>(lines.size()) * kPanelLineHeight + 2 * kPanelPadding;
  const Rect panel{area.right - kPanelWidth, area.top, area.right, area.top + height};
  canvas.fillRect(panel, palette.background);
  canvas.frameRect(panel, palette.frame);
  // The title sits one line height above the panel's top, outside its frame.
  canvas.drawText(Point{panel.left + kPanelPadding, panel.top - kPanelLineHeight}, "区间统计", kChartFont, palette.label);
  for (std::size_t k = 0; k < lines.size(); ++k)
    canvas.drawText(Point{panel.left + kPanelPadding, panel.top + kPanelPadding + static_cast<int>(k) * kPanelLineHeight},
                    lines[k], kChartFont, palette.text);
}

}  // namespace ostrel
