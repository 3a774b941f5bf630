/*
 * Computes the K-line chart's geometry without drawing anything. layoutKLine splits the client
 * rectangle into its areas, fitVisibleRange chooses the bars that fit the drawing width, and
 * priceExtremes and priceScale turn the visible bars into a price-to-pixel mapping used through
 * PriceScale::y and valueAt.
 */
#include "views/kline/KLineLayout.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

constexpr int kValueAxisWidth = 71;
constexpr int kInnerRightMargin = 10;
constexpr int kSideColumnTop = 56;
constexpr Rect kInfoBox{1, 0, 71, 356};
constexpr double kScaleStep = 0.3;
// y() clamps to plus or minus this before converting to int, so far-off prices do not overflow the
// conversion.
constexpr double kPixelLimit = 1e6;

}  // namespace

// The height left above the time axis is cut into n + 3 equal units: each pane takes one and the
// main chart the rest. Example: a client 0..419 with two panes gives (419 - 19) / 5 = 80, a main
// chart 0..240, and panes 240..320 and 320..400.
KLineLayout layoutKLine(Rect client, int paneCount) {
  KLineLayout layout;
  // A negative pane count is treated as none.
  int n = std::max(paneCount, 0);
  // The info box keeps its fixed vertical place and is shifted only horizontally with the client.
  layout.infoBox = {client.left + kInfoBox.left, kInfoBox.top, client.left + kInfoBox.right, kInfoBox.bottom};
  layout.sideColumn = {client.right - kSideColumnWidth, client.top + kSideColumnTop, client.right, client.bottom};
  layout.paneUnit = (client.bottom - client.top - kTimeAxisRow) / (n + 3);
  int left = client.left + kValueAxisWidth + 1;
  int right = client.right - kSideColumnWidth - 1;
  int mainBottom = client.bottom - kTimeAxisRow - n * layout.paneUnit;
  layout.mainChart = {left, client.top, right, mainBottom};
  layout.mainDrawing = {left, client.top + kKLineTitleStrip, right - kInnerRightMargin, mainBottom};
  for (int i = 0; i < n; ++i)
    layout.panes.push_back({left, mainBottom + i * layout.paneUnit, right, mainBottom + (i + 1) * layout.paneUnit});
  layout.chartColumn = {left, client.top, right, client.bottom};
  return layout;
}

VisibleRange fitVisibleRange(VisibleRange range, int count, int fit) {
  if (count <= 0) return {};
  if (fit <= 0) return range;
  int first = range.first, last = range.last, cursor = range.cursor;
  if (cursor < first || cursor > last) cursor = -1;
  if (first == -1 || last == -1) {
    last = count - 1;
  } else {
    int d = last - first;
    // Keep the cursor bar at the same relative place when the width changes.
    if (d + 1 < fit && cursor >= 0 && d > 0) {
      last += static_cast<int>(static_cast<long long>(first + fit - last - 1) * (last - cursor) / d);
    } else if (fit < d + 1 && cursor >= 0 && d > 0) {
      last -= static_cast<int>(static_cast<long long>(d - fit + 1) * (last - cursor) / d);
    }
  }
  // Never past the newest bar. When fewer bars exist than fit, the range starts at bar 0 instead.
  last = std::min(last, count - 1);
  first = last - fit + 1;
  if (first < 0) {
    first = 0;
    last = std::min(fit - 1, count - 1);
  }
  // A cursor pushed out by the move is dropped.
  if (cursor < first || cursor > last) cursor = -1;
  return {first, last, cursor};
}

// Linear: upper maps to top and lower to bottom, truncated toward zero.
int PriceScale::y(double value) const {
  double offset = (bottom - top) * (value - lower) / (upper - lower);
  return static_cast<int>(std::trunc(std::clamp(bottom - offset, -kPixelLimit, kPixelLimit)));
}

double PriceScale::valueAt(int yPixel) const {
  // When top and bottom coincide there is no pixel span to divide by, so lower is returned.
  if (bottom == top) return lower;
  return upper - (upper - lower) * (yPixel - top) / (bottom - top);
}

PriceExtremes priceExtremes(const std::vector<KBar>& bars, int first, int last) {
  PriceExtremes e;
  // Bounds outside the bars are clipped. Strict comparisons keep the earliest bar on ties, and an
  // empty range leaves both indices -1.
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(bars.size()); ++i) {
    if (e.highIndex < 0 || bars[i].high > e.high) {
      e.high = bars[i].high;
      e.highIndex = i;
    }
    if (e.lowIndex < 0 || bars[i].low < e.low) {
      e.low = bars[i].low;
      e.lowIndex = i;
    }
  }
  return e;
}

PriceScale priceScale(const PriceExtremes& extremes, double formulaMin, double formulaMax, Rect mainChart) {
  PriceScale scale;
  // Example: a low of 10.05 is 33.5 steps and truncates to 9.9; a high of 10.95 is 36.5 steps and
  // becomes (36 + 1) * 0.3 = 11.1. The upper bound is always at least part of a step above the
  // high.
  scale.lower = std::trunc(extremes.low / kScaleStep) * kScaleStep;
  scale.upper = (std::trunc(extremes.high / kScaleStep) + 1) * kScaleStep;
  // update passes min 1 and max 0 when the main formula has no values, which skips this widening.
  if (formulaMin <= formulaMax) {
    scale.lower = std::min(scale.lower, formulaMin);
    scale.upper = std::max(scale.upper, formulaMax);
  }
  scale.top = mainChart.top + kKLineTitleStrip;
  scale.bottom = mainChart.bottom - kKLineMarkStrip;
  return scale;
}

}  // namespace ostrel
