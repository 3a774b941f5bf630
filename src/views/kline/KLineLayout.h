#pragma once
// The arithmetic of the K-line chart, apart from its drawing: where the areas lie in the
// client rectangle, which bars are visible, and how prices map to pixels.
#include <vector>

#include "market/Records.h"
#include "gfx/Geometry.h"

namespace ostrel {

struct KLineLayout {
  Rect mainChart;    // candles, their title strip and the ex-rights mark strip
  Rect mainDrawing;  // where the bar slots lie
  std::vector<Rect> panes;
  Rect chartColumn;  // the main chart's width, the whole height
  Rect sideColumn;
  Rect infoBox;
  int paneUnit = 0;
};

inline constexpr int kKLineTitleStrip = 17;
inline constexpr int kKLineMarkStrip = 14;
inline constexpr int kTimeAxisRow = 19;
inline constexpr int kSideColumnWidth = 280;

// client excludes the tab bars below it.
KLineLayout layoutKLine(Rect client, int paneCount);

struct VisibleRange {
  int first = -1;
  int last = -1;
  int cursor = -1;
  friend bool operator==(const VisibleRange&, const VisibleRange&) = default;
};

// The bars that fit (fit = drawing width / pitch) from the last range: a cursor keeps its
// relative place when the width changes; without bounds the newest bars are shown.
VisibleRange fitVisibleRange(VisibleRange range, int count, int fit);

// The main chart's scale: prices to y between the title strip and the mark strip.
struct PriceScale {
  double lower = 0;
  double upper = 0;
  int top = 0;     // y of upper
  int bottom = 0;  // y of lower

  bool usable() const { return upper - lower >= 0.0001; }
  int y(double value) const;
  double valueAt(int y) const;
};

struct PriceExtremes {
  double high = 0;
  double low = 0;
  int highIndex = -1;
  int lowIndex = -1;
};
PriceExtremes priceExtremes(const std::vector<KBar>& bars, int first, int last);

// Rounds the bars' range out to steps of 0.3 and widens it by the main formula's range
// when that formula produced values (min <= max).
PriceScale priceScale(const PriceExtremes& extremes, double formulaMin, double formulaMax, Rect mainChart);

}  // namespace ostrel
