/*
 * Paints the whole K-line chart from a const model by calling the element renderers in a fixed
 * order. Each later call draws over the earlier ones, so the cross-hair, drag feedback, pane
 * buttons and drawing toolbar end up on top. Three cases share the time axis. With no bars it
 * shows empty frames and a waiting message. With bars but none visible it shows only the axis.
 * Otherwise it draws the full chart. The main chart frame returns the x where its title ends, and
 * the main formula uses that as the start of its own title.
 */
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"
#include "views/side/SidePanel.h"

namespace ostrel {
namespace {

constexpr const char* kNoDataText = "行情数据获取中...";
constexpr Point kNoDataOffset{40, 30};  // from the chart column's top left

}  // namespace

void paintKLine(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  // Clearing the whole client rectangle first means nothing from an earlier paint survives in
  // areas this paint skips.
  canvas.fillRect(model.client(), palette.background);
  drawSideColumn(canvas, model);
  const Rect& column = model.layout().chartColumn;
  // With no bars at all the frames and panes are still drawn, so the layout shows while the text
  // waits for data.
  if (model.bars().empty()) {
    drawTimeAxis(canvas, model);
    drawMainChartFrame(canvas, model);
    drawPanes(canvas, model);
    canvas.drawText(Point{column.left + kNoDataOffset.x, column.top + kNoDataOffset.y}, kNoDataText, kChartLargeFont,
                    palette.text);
    return;
  }
  // When bars exist but none are in view, only the axis is drawn over the cleared background; the
  // panes, info box and overlays are skipped.
  if (!model.hasVisibleBars()) {
    drawTimeAxis(canvas, model);
    return;
  }
  drawTimeAxis(canvas, model);
  int titleX = drawMainChartFrame(canvas, model);
  // Candles, the main formula, drawings and the interval all need the value scale to map prices to
  // pixels, so they are skipped as a group when it is not usable.
  if (model.scale().usable()) {
    drawCandles(canvas, model);
    drawMainFormula(canvas, model, titleX);
    drawDrawings(canvas, model);
    drawInterval(canvas, model);
  }
  drawPanes(canvas, model);
  drawInfoBox(canvas, model);
  drawCrossHair(canvas, model);
  drawDragFeedback(canvas, model);
  drawPaneButtons(canvas, model);
  drawDrawingToolbar(canvas, model);
}

void drawSideColumn(Canvas& canvas, const KLineModel& model) {
  drawSidePanel(canvas, model.layout().sideColumn, model.side());
}

int drawMainChartFrame(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const Rect& area = model.layout().mainChart;
  canvas.fillRect(area, palette.background);
  canvas.frameRect(area, palette.frame);
  std::string title = model.stockName() + "(" + periodName(model.period) + ")";
  // The title box starts one pixel inside the frame and keeps two pixels off each edge of the
  // title strip.
  Rect box{area.left + 1, area.top + 2, area.right, area.top + kKLineTitleStrip - 2};
  canvas.drawText(box, title, kChartFont, palette.text, {HAlign::Left, VAlign::Center});
  // Gives the x just past the title plus a two-pixel gap. For example, with area.left 100 and a
  // title 60 wide, this returns 101 + 60 + 2 = 163.
  return box.left + canvas.measureText(title, kChartFont).width + 2;
}

}  // namespace ostrel
