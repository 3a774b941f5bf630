/*
 * Draws the frame and the plotted lines of the intraday price and volume areas. drawIntradayGrid
 * shades the auction columns and frames both areas. It then rules the rows and the vertical
 * dividers and labels each price row twice: with its value on the left and with its percent
 * distance from the close on the right, both coloured by the row's side of the close. Volume rows
 * are labelled with fractions of volumeMax. drawIntradayLines and drawAuctionStrip only stroke the
 * pixel paths the model already holds.
 */
#include <cmath>
#include <cstdio>

#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayRenderers.h"

namespace ostrel {
namespace {

constexpr Color kAuctionFill{25, 25, 25};
constexpr Color kPriceLine{255, 255, 255};
constexpr Color kAverageLine{255, 255, 0};
constexpr Color kVolumeLine{255, 255, 0};
constexpr int kVerticalParts = 8;
constexpr int kLabelRaise = 7;
constexpr int kLabelBoxWidth = 68;
constexpr int kPercentGap = 3;
constexpr int kIndexBarWidth = 2;
constexpr double kHalfTick = 0.0051;  // a negative label closer to 0 than this prints as 0
constexpr double kTiny = 0.0001;

void leftLabel(Canvas& canvas, int areaLeft, int y, const char* text, Color colour) {
  // The box ends one pixel left of the area and the text is right-aligned in it. Its top is
  // kLabelRaise pixels above the grid line y.
  Rect box{areaLeft - 1 - kLabelBoxWidth, y - kLabelRaise, areaLeft - 1, y - kLabelRaise + kChartFont.height};
  canvas.drawText(box, text, kChartFont, colour, {HAlign::Right, VAlign::Top});
}

}  // namespace

void drawIntradayGrid(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayLayout& l = model.layout();
  const Rect& price = l.price;
  const Rect& volume = l.volume;
  const PriceRange& range = model.range();
  const Color label = model.labels().beforeQuote;
  if (!l.auction.isEmpty()) {
    // inset(1, 1) keeps the shading off the frame lines drawn next.
    canvas.fillRect(Rect{l.auction.left, price.top, l.auction.right, price.bottom}.inset(1, 1), kAuctionFill);
    canvas.fillRect(Rect{l.auction.left, volume.top, l.auction.right, volume.bottom}.inset(1, 1), kAuctionFill);
  }
  canvas.frameRect(price, palette.frame);
  canvas.frameRect(volume, palette.frame);
  const Pen solid{palette.frame};
  const int rows = range.rows;
  for (int k = 0; k < rows; ++k) {
    // Each y is worked out from k directly rather than by adding a rounded step, so rounding
    // errors do not build up.
    int y = price.top + k * price.height() / rows;
    // The middle row is drawn 2 pixels wide. With rows = 4 that is k = 2.
    canvas.drawLine({price.left, y}, {price.right - 1, y}, k == rows / 2 ? Pen{palette.frame, 2} : solid);
  }
  const int volumeRows = range.volumeRows;
  for (int k = 0; k < volumeRows; ++k) {
    int y = volume.top + k * volume.height() / volumeRows;
    canvas.drawLine({volume.left, y}, {volume.right - 1, y}, solid);
  }
  // An auction column adds one more division to the eight.
  const int parts = l.auction.isEmpty() ? kVerticalParts : kVerticalParts + 1;
  const Pen dotted{palette.frame, 1, LineStyle::Dotted};
  for (int i = 1; i <= parts; ++i) {
    int x = price.left + i * price.width() / parts;
    // The last divider is placed on the frame edge, so a width that does not divide evenly leaves
    // no gap.
    if (i == parts) x = price.right - 1;
    canvas.drawLine({x, price.top}, {x, volume.bottom - 1}, i % 2 ? dotted : solid);
  }
  // rows <= 0 would divide by zero below, and an unusable range gets grid lines but no labels.
  if (rows <= 0 || !range.usable()) return;
  char text[32];
  for (int k = 0; k <= rows; ++k) {
    // k runs from 0 to rows inclusive, from the bottom up. For example, low 9, high 11 and 4 rows
    // give 9.00, 9.50, 10.00, 10.50 and 11.00.
    double value = range.low + (range.high - range.low) * k / rows;
    int y = price.top + (rows - k) * price.height() / rows;
    // kTiny lets a value equal to the close, up to float error, take the neutral label colour.
    Color colour = value > range.close + kTiny ? palette.rise : value < range.close - kTiny ? palette.fallText : label;
    // Without this, a value such as -0.003 would print as "-0.00".
    if (value < 0 && value > -kHalfTick) value = 0;
    std::snprintf(text, sizeof text, "%.2f", value);
    leftLabel(canvas, price.left, y, text, colour);
    // The distance from the close is unsigned, so only the colour tells the side. For example,
    // close 10 and value 10.5 give 5.00%. A close at or below kTiny shows 0 instead of dividing.
    double percent = range.close > kTiny ? std::fabs(value - range.close) * 100 / range.close : 0;
    std::snprintf(text, sizeof text, "%.2f%%", percent);
    canvas.drawText(Point{price.right + kPercentGap, y - kLabelRaise}, text, kChartFont, colour);
  }
  // The bottom and top edges get no label. For example, volumeMax 1200 with 3 rows gives labels
  // 400 and 800.
  for (int k = 1; k < volumeRows; ++k) {
    int y = volume.bottom - k * volume.height() / volumeRows;
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(model.volumeMax()) * k / volumeRows);
    leftLabel(canvas, volume.left, y, text, label);
  }
}

void drawIntradayLines(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayPaths& paths = model.paths();
  // The index change bars are 2 pixels wide, and min and max let y0 and y1 come in either order.
  for (const VerticalBar& bar : paths.indexChange)
    canvas.fillRect({bar.x, std::min(bar.y0, bar.y1), bar.x + kIndexBarWidth, std::max(bar.y0, bar.y1)},
                    bar.rising ? palette.rise : palette.fallText);
  const Pen volumePen{kVolumeLine};
  for (const VerticalBar& bar : paths.volume) canvas.drawLine({bar.x, bar.y0}, {bar.x, bar.y1}, volumePen);
  // A polyline needs at least two points.
  if (paths.price.size() > 1) canvas.drawPolyline(paths.price, Pen{kPriceLine});
  if (paths.average.size() > 1) canvas.drawPolyline(paths.average, Pen{kAverageLine});
}

void drawAuctionStrip(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayPaths& paths = model.paths();
  if (paths.auctionPrice.size() > 1) canvas.drawPolyline(paths.auctionPrice, Pen{kPriceLine});
  // Unlike the main volume bars, each auction volume bar is coloured by its own rising flag.
  for (const VerticalBar& bar : paths.auctionVolume)
    canvas.drawLine({bar.x, bar.y0}, {bar.x, bar.y1}, Pen{bar.rising ? palette.rise : palette.fallText});
}

}  // namespace ostrel
