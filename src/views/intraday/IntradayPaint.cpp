/*
 * Paints one intraday chart cell. paintIntraday clips to the cell and fills it with the
 * background, then does one of two things: it hands a list page to drawIntradayList, or in chart
 * mode it draws the layers in a fixed order, so later layers lie over earlier ones. That order is
 * time axis, title, grid, auction strip, lines, sub-chart, side column, info box and cross-hair.
 * The helpers here read the model's layout, day and sub-chart id, and take their colours from the
 * shared chart palette.
 */
#include <cstdio>

#include "platform/TextCodec.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayRenderers.h"

namespace ostrel {
namespace {

constexpr Point kTitleOffset{4, 4};
constexpr int kLimitGap = 14;  // between the title and the limit-up price
constexpr int kLimitsGap = 10; // between the two limit prices
constexpr const char* kTimeLabels[] = {"09:30", "10:30", "11:30", "14:00"};

}  // namespace

void paintIntraday(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  CanvasStateSaver saver(canvas);
  canvas.clipTo(model.cell());
  // The whole cell is filled before anything else, so nothing from an earlier paint shows through.
  canvas.fillRect(model.cell(), palette.background);
  if (model.mode != IntradayMode::Chart) {
    drawIntradayList(canvas, model);
    return;
  }
  drawIntradayTimeAxis(canvas, model);
  drawIntradayTitle(canvas, model);
  drawIntradayGrid(canvas, model);
  // The auction strip comes after the grid, which shades the auction columns, and before the main
  // lines.
  if (model.subChart == kSubAuction) drawAuctionStrip(canvas, model);
  drawIntradayLines(canvas, model);
  drawIntradaySubChart(canvas, model);
  drawIntradaySideColumn(canvas, model);
  drawIntradayInfoBox(canvas, model);
  // The cross-hair comes last, so it lies over every other layer.
  drawIntradayCrossHair(canvas, model);
}

void drawIntradayTimeAxis(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayLayout& l = model.layout();
  canvas.fillRect(l.timeAxis, palette.background);
  const int x0 = l.axisLeft;
  // q is a quarter of the axis width, and multiplying before dividing loses at most one rounding.
  // For example, a width of 401 gives 802 / 8 = 100.
  const int q = (l.axisRight - x0) * 2 / 8;
  auto label = [&](int x, const char* text) {
    int width = canvas.measureText(text, kChartFont).width;
    // Each label is centred on its x by moving it left by half of its measured width.
    canvas.drawText(Point{x - width / 2, l.timeAxis.top}, text, kChartFont, palette.axisText);
  };
  for (int i = 0; i < 4; ++i) label(x0 + i * q, kTimeLabels[i]);
  // The last label sits on axisRight itself rather than at x0 + 4 * q, so a rounded q cannot shift
  // it off the right edge.
  label(l.axisRight, "15:00");
}

void drawIntradayTitle(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayDay& day = model.day();
  const Point at{model.layout().price.left + kTitleOffset.x, model.cell().top + kTitleOffset.y};
  std::string title = gbkToUtf8(day.name) + "(分时)";
  canvas.drawText(at, title, kChartFont, palette.text);
  // An index gets only its title, with no limit prices.
  if (day.index) return;
  // Without a quote, the previous close passed on is 0.
  LimitPrices limits = limitPrices(day.name, day.hasQuote ? day.quote.previousClose : 0.0f);
  char text[64];
  // The first limit text starts kLimitGap past the measured width of the title. Each later text
  // moves on by its own width plus kLimitsGap.
  int x = at.x + canvas.measureText(title, kChartFont).width + kLimitGap;
  std::snprintf(text, sizeof text, "涨停价:%.02f", static_cast<double>(limits.up));
  canvas.drawText(Point{x, at.y}, text, kChartFont, palette.rise);
  x += canvas.measureText(text, kChartFont).width + kLimitsGap;
  std::snprintf(text, sizeof text, "跌停价:%.02f", static_cast<double>(limits.down));
  canvas.drawText(Point{x, at.y}, text, kChartFont, palette.fallText);
}

void drawIntradaySubChart(Canvas& canvas, const IntradayModel& model) {
  const Rect& area = model.layout().sub;
  // An empty sub area means the layout holds no sub-chart, so nothing is drawn.
  if (area.isEmpty()) return;
  switch (model.subChart) {
    case kSubVolumeRatio: drawVolumeRatioChart(canvas, model, area); break;
    case kSubBuySellForce: drawBuySellForceChart(canvas, model, area); break;
    // Every sub-chart id other than the two above goes to the capital-flow charts, together with
    // the index flag and the neutral label colour.
    default:
      drawCapitalSubChart(canvas, model.subChart, area, model.subSeries().capital, model.day().index,
                          model.labels().beforeQuote);
      break;
  }
}

void drawIntradaySideColumn(Canvas& canvas, const IntradayModel& model) {
  drawSidePanel(canvas, model.layout().side, model.side());
}

}  // namespace ostrel
