#include "views/common/ValueGrid.h"

#include <cmath>
#include <cstdio>

#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"

namespace ostrel {
namespace {

constexpr double kMaxLineSpacing = 60;
constexpr double kMinLineSpacing = 30;
constexpr int kLabelGap = 2;          // labels end this far left of the area
constexpr int kLabelRaise = 7;        // label top above the line
constexpr int kLabelBoxWidth = 70;    // the value axis left of a chart

// Ranges up to each bound get the step beside it; beyond the last, no grid.
struct StepRow {
  double maxRange;
  double step;
};
constexpr StepRow kSteps[] = {
    {0.001, 0.00005}, {0.01, 0.0005}, {0.1, 0.005},    {1, 0.05},          {10, 0.5},
    {100, 5},         {1000, 50},     {1e4, 500},      {1e5, 5000},        {1e6, 50000},
    {1e7, 500000},    {1e8, 5000000}, {1e9, 50000000},
};

// Labels drop decimals for large values, where they would only crowd the axis.
int labelDecimals(double lower, int decimals) {
  if (lower > 1000) return 0;
  if (lower > 100) return 1;
  return decimals;
}

}  // namespace

double niceGridStep(double range) {
  for (const StepRow& row : kSteps) {
    if (range <= row.maxRange) return row.step;
  }
  return 0;  // also for NaN
}

ValueGridLayout valueGridLayout(Rect area, int topStrip, int bottomStrip, double lower, double upper, int decimals) {
  ValueGridLayout layout;
  if (topStrip >= area.height()) return layout;
  double range = upper - lower;
  double base = niceGridStep(range);
  if (base == 0) return layout;
  int h = area.height() - topStrip - bottomStrip;
  if (h <= 0) return layout;
  layout.framed = true;
  layout.decimals = labelDecimals(lower, decimals);
  // An empty or inverted range has no lines to space; stepping through it would not end.
  if (!(range > 0)) return layout;

  double step = base;
  double spacing = h / (range / step);
  // The step never drops below a tenth of the base step (stepping on would reach zero).
  while (spacing > kMaxLineSpacing && step - base / 10 > base / 20) {
    step -= base / 10;
    spacing = h / (range / step);
  }
  while (spacing < kMinLineSpacing) {
    step += base / 10;
    spacing = h / (range / step);
  }
  layout.step = step;
  layout.spacing = spacing;
  layout.complete = true;

  double first = std::trunc(lower / step) * step;
  if (first < lower) first += step;
  int baseline = area.bottom - bottomStrip;
  int stripBottom = area.top + topStrip;
  for (int k = 0;; ++k) {
    double value = first + k * step;
    if (!(value < upper)) break;
    int offset = static_cast<int>(std::trunc((value - lower) * h / range));
    int y = baseline - offset;
    if (offset >= spacing / 2 && y - stripBottom >= spacing / 2) layout.lines.push_back({y, value});
  }
  return layout;
}

bool drawValueGrid(Canvas& canvas, Rect area, int topStrip, int bottomStrip, double lower, double upper,
                   int decimals, Color label) {
  ValueGridLayout layout = valueGridLayout(area, topStrip, bottomStrip, lower, upper, decimals);
  if (!layout.framed) return false;
  const ChartPalette& palette = chartPalette();
  Pen dotted{palette.frame, 1, LineStyle::Dotted};
  canvas.frameRect(area, palette.frame);
  int stripY = area.top + topStrip;
  canvas.drawLine({area.left, stripY}, {area.right - 1, stripY}, dotted);
  for (const GridLine& line : layout.lines) {
    canvas.drawLine({area.left, line.y}, {area.right - 1, line.y}, dotted);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", layout.decimals, line.value);
    int labelRight = area.left - kLabelGap;
    int labelTop = line.y - kLabelRaise;
    Rect box{labelRight - kLabelBoxWidth, labelTop, labelRight, labelTop + kChartFont.height};
    canvas.drawText(box, text, kChartFont, label, {HAlign::Right, VAlign::Top});
  }
  return layout.complete;
}

}  // namespace ostrel
