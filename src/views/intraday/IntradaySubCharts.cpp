/*
 * Draws the two sub-charts of the intraday chart that are not capital-flow charts: the volume
 * ratio and the buy-sell force. Each one draws its frame and title through drawSubChartFrame and
 * writes its latest values after the title. It then sets up the value grid and stops if
 * drawValueGrid returns false. After that it maps values to pixel rows linearly between the chosen
 * low and high.
 */
#include <algorithm>
#include <cstdio>

#include "market/CapitalFlow.h"
#include "market/MarketTime.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayRenderers.h"
#include "views/common/ValueGrid.h"

namespace ostrel {
namespace {

constexpr Color kWhiteLine{255, 255, 255};
constexpr Color kYellowLine{255, 255, 0};
constexpr int kMinutesPerDay = 242;
constexpr int kTextGap = 5;
constexpr Point kTitleOffset{5, 3};
constexpr double kForceFloor = 1e-8;
constexpr double kForceMargin = 1.01;

int drawTitleText(Canvas& canvas, int x, int y, const char* text, Color colour) {
  canvas.drawText(Point{x, y}, text, kChartFont, colour);
  return x + canvas.measureText(text, kChartFont).width;
}

}  // namespace

void drawVolumeRatioChart(Canvas& canvas, const IntradayModel& model, Rect area) {
  const IntradayDay& day = model.day();
  Rect plot = drawSubChartFrame(canvas, area, "量比");
  const std::vector<double>& ratios = model.subSeries().volumeRatios;
  if (ratios.empty()) return;
  // The range comes from the ratios themselves, so the line always fills the plot height.
  auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  const double low = *lo, high = *hi;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratios.back());
  // The value is placed kTextGap past the end of the title text, measured from the same offset the
  // title uses.
  int titleRight = area.left + kTitleOffset.x + canvas.measureText("量比", kChartFont).width;
  drawTitleText(canvas, titleRight + kTextGap, area.top + kTitleOffset.y, text, chartPalette().text);
  if (!drawValueGrid(canvas, plot, 0, 0, low, high, 2, model.labels().beforeQuote)) return;
  // low maps to plot.bottom - 1 and high to plot.top. For example, with height 101, low 0.5 and
  // high 1.5, a ratio of 1.0 lands 50 pixels above the bottom row.
  auto y = [&](double v) { return plot.bottom - 1 - static_cast<int>((v - low) * (plot.height() - 1) / (high - low)); };
  const IntradayLayout& layout = model.layout();
  std::vector<Point> points;
  // Ratios are paired with day.minutes by index, and each x comes from that minute's time on the
  // shared time axis.
  for (std::size_t i = 0; i < ratios.size(); ++i) points.push_back({axisX(layout, axisSecond(day.minutes[i].time)), y(ratios[i])});
  const int nowX = axisX(layout, model.flatEndSecond());
  // The last ratio is carried flat to the current time, so the line reaches the same x as the
  // price line.
  if (nowX > points.back().x) points.push_back({nowX, points.back().y});
  canvas.drawPolyline(points, Pen{kWhiteLine});
}

void drawBuySellForceChart(Canvas& canvas, const IntradayModel& model, Rect area) {
  const ChartPalette& palette = chartPalette();
  Rect plot = drawSubChartFrame(canvas, area, "买卖力道");
  const std::vector<BidAskMinute>& pairs = model.subSeries().bidAsk;
  if (pairs.empty()) return;
  char text[48];
  int x = area.left + kTitleOffset.x + canvas.measureText("买卖力道", kChartFont).width + kTextGap;
  std::snprintf(text, sizeof text, "委买:%.0f", static_cast<double>(pairs.back().bid));
  x = drawTitleText(canvas, x, area.top + kTitleOffset.y, text, kWhiteLine) + kTextGap;
  std::snprintf(text, sizeof text, "委卖:%.0f", static_cast<double>(pairs.back().ask));
  drawTitleText(canvas, x, area.top + kTitleOffset.y, text, kYellowLine);
  // Starting at plus and minus 1e-8 keeps the range from being zero and keeps 0 inside it.
  double max = kForceFloor, min = -kForceFloor;
  for (const BidAskMinute& p : pairs) {
    max = std::max({max, static_cast<double>(p.bid), static_cast<double>(p.ask)});
    min = std::min({min, static_cast<double>(p.bid), static_cast<double>(p.ask)});
  }
  // Both ends widen by 1%. min is never positive, so scaling it moves it down.
  max *= kForceMargin;
  min *= kForceMargin;
  if (!drawValueGrid(canvas, plot, 0, 0, min, max, 0, model.labels().beforeQuote)) return;
  const int h = plot.height();
  auto y = [&](double v) { return plot.bottom - 1 - static_cast<int>((v - min) * (h - 1) / (max - min)); };
  // Minutes are spread over 242 slots by index. Using i + 1 keeps the first bar off the left
  // frame.
  auto xOf = [&](std::size_t i) { return plot.left + plot.width() * static_cast<int>(i + 1) / kMinutesPerDay; };
  const int y0 = plot.top + static_cast<int>((max + min) * h / (2 * (max - min)));
  std::vector<Point> bids, asks;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const double force = pairs[i].bid - pairs[i].ask;
    // The bar runs from y0 by force * h / (2 * (max - min)) pixels, upward when bids exceed asks.
    // For example, with h = 100, a span of 200 and a force of 40, that is 10 pixels.
    const int y1 = plot.top + static_cast<int>(((max + min) - force) * h / (2 * (max - min)));
    canvas.drawLine({xOf(i), y0}, {xOf(i), y1}, Pen{force > 0 ? palette.rise : palette.fallText});
    bids.push_back({xOf(i), y(pairs[i].bid)});
    asks.push_back({xOf(i), y(pairs[i].ask)});
  }
  // The bid and ask lines are drawn after the bars, so they lie over them.
  canvas.drawPolyline(bids, Pen{kWhiteLine});
  canvas.drawPolyline(asks, Pen{kYellowLine});
}

}  // namespace ostrel
