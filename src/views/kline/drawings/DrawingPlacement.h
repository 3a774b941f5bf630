#pragma once
// Where a drawing lies on the chart as it is shown now: anchors to pixels through the bars'
// times, the price factors of the adjustment and the price scale, pixels back to anchors,
// the lines and labels each tool makes of its anchors, and what a point hits.
#include <optional>
#include <string>
#include <vector>

#include "market/Records.h"
#include "views/kline/KLineLayout.h"
#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {

// The chart's axes: the shown bars, their adjusted / traded price factors (empty: 1), the
// first visible bar, the pitch, the bars' area and the price scale.
struct ChartAxes {
  const std::vector<KBar>* bars = nullptr;
  const std::vector<float>* factors = nullptr;
  int first = 0;
  int pitch = 1;
  Rect area;
  PriceScale scale;

  bool usable() const { return bars && !bars->empty() && scale.usable() && pitch > 0; }
  double factor(int bar) const;
  int x(int bar) const;  // the centre of the bar's candle
  // The bar whose slot holds x, clamped to the bars there are.
  int barAtX(int x) const;
};

// The bar an anchor belongs to: the first whose time is not before the anchor's, so that
// a longer period's bar holds the anchors of its days; nullopt past the last bar.
std::optional<int> anchorBar(const ChartAxes& axes, const DrawingAnchor& anchor);
std::optional<Point> anchorPoint(const ChartAxes& axes, const DrawingAnchor& anchor);
// The anchor under a point: the time of the bar there and the traded price of its y.
DrawingAnchor anchorAt(const ChartAxes& axes, Point p);

struct ShapeLabel {
  Point at;  // top left
  std::string text;
};

// What a drawing makes on the chart: lines (already extended and clipped to the area), an
// arrow's filled rows, labels, and the handles of its anchors.
struct DrawingShape {
  std::vector<std::pair<Point, Point>> lines;
  std::vector<std::pair<Point, Point>> fill;
  std::vector<ShapeLabel> labels;
  std::vector<Point> handles;
};

// nullopt when an anchor lies outside the shown bars.
std::optional<DrawingShape> drawingShape(const ChartDrawing& drawing, const ChartAxes& axes);

inline constexpr int kHandleReach = 5;  // pixels around a handle that grab it
inline constexpr int kLineReach = 4;    // pixels either side of a line that select it

// The handle of the shape within reach of p, or -1.
int handleAt(const DrawingShape& shape, Point p);
bool shapeHit(const DrawingShape& shape, Point p);

}  // namespace ostrel
