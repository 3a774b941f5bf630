/*
 * Turns drawings into pixels and back for the chart as it is shown now. An anchor finds its bar by
 * time with a binary search, takes that bar's candle centre for x, and takes its price times the
 * bar's factor, through the price scale, for y; anchorAt inverts this by dividing by the factor.
 * drawingShape builds each tool's lines, arrow rows, labels and handles from those points,
 * clipping extended lines to the bars' area. handleAt and shapeHit test a pointer against that
 * shape within fixed pixel reaches.
 */
#include "views/kline/drawings/DrawingPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "views/common/BarGeometry.h"

namespace ostrel {
namespace {

constexpr int kArrowHead = 7;    // rows of an arrow's head
constexpr int kArrowShaft = 12;  // pixels of its shaft below the head
constexpr int kArrowGap = 2;     // between the anchor and the arrow's tip
constexpr int kLabelRise = 13;   // a level label's top above its line
constexpr int kTextHeight = 14;
constexpr int kAsciiWidth = 7;
constexpr int kWideWidth = 12;
// Example: a price of 12.345678 under the pointer is stored as 12.3457.
constexpr double kPricePrecision = 10000;  // anchors keep four decimals

double inf() { return std::numeric_limits<double>::infinity(); }

std::string priceText(double price) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", price);
  return text;
}

// The part of the line a + t * (b - a), tFrom <= t <= tTo, inside the area; nullopt when
// none is, or a and b are the same point.
std::optional<std::pair<Point, Point>> clipToArea(Rect area, Point a, Point b, double tFrom, double tTo) {
  // Liang-Barsky clipping: each edge gives p and q, and a point is inside when p * t <= q; an edge
  // with p < 0 raises tFrom and one with p > 0 lowers tTo.
  const double dx = b.x - a.x, dy = b.y - a.y;
  // A single point has no direction to clip along.
  if (dx == 0 && dy == 0) return std::nullopt;
  const double edges[4][2] = {{-dx, a.x - static_cast<double>(area.left)},
                              {dx, static_cast<double>(area.right - 1) - a.x},
                              {-dy, a.y - static_cast<double>(area.top)},
                              {dy, static_cast<double>(area.bottom - 1) - a.y}};
  for (const auto& [p, q] : edges) {
    // Parallel to this edge: wholly outside when q < 0, otherwise this edge sets no limit on t.
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double t = q / p;
    if (p < 0) tFrom = std::max(tFrom, t);
    else tTo = std::min(tTo, t);
  }
  // Example: from (0,0) to (10,0) with area.right - 1 = 5 and t in [0,1], the right edge gives tTo
  // = 0.5, so the line ends at (5,0).
  if (tFrom > tTo) return std::nullopt;
  auto at = [&](double t) {
    return Point{static_cast<int>(std::lround(a.x + t * dx)), static_cast<int>(std::lround(a.y + t * dy))};
  };
  return std::pair{at(tFrom), at(tTo)};
}

// Width of text in the chart font, near enough to hit a note.
int textWidth(const std::string& text) {
  // Counts 7 pixels per ASCII byte and 12 per UTF-8 lead byte, skipping continuation bytes: "A中"
  // is 7 + 12 = 19.
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) width += kAsciiWidth;
    else if ((c & 0xC0) != 0x80) width += kWideWidth;
  }
  return width;
}

// Projects p onto the segment and clamps the parameter to [0,1], so the nearest point stays
// between the ends; a zero-length segment measures to a.
double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Head rows widen by r * 5 / 7 pixels each side, from one pixel at the tip to 4 on the last row (r
// = 6 gives 30 / 7 = 4); a 3-pixel shaft then runs 12 rows further. The tip sits 2 pixels below
// the anchor for an up arrow and 2 above it for a down arrow.
void addArrow(DrawingShape& shape, Point anchor, bool up) {
  const int sign = up ? 1 : -1;  // rows run down from the tip of an up arrow, up from a down arrow's
  const int tip = anchor.y + sign * kArrowGap;
  for (int r = 0; r < kArrowHead; ++r) {
    const int half = r * 5 / kArrowHead;
    shape.fill.push_back({{anchor.x - half, tip + sign * r}, {anchor.x + half, tip + sign * r}});
  }
  for (int dx = -1; dx <= 1; ++dx)
    shape.fill.push_back({{anchor.x + dx, tip + sign * kArrowHead}, {anchor.x + dx, tip + sign * (kArrowHead + kArrowShaft)}});
}

}  // namespace

// No factor list, a bar outside it, or a factor not above zero counts as 1, which leaves the price
// as it is.
double ChartAxes::factor(int bar) const {
  if (!factors || bar < 0 || bar >= static_cast<int>(factors->size())) return 1;
  const float f = (*factors)[bar];
  return f > 0 ? f : 1;
}

int ChartAxes::x(int bar) const { return barSlot(area.left, bar - first, pitch).centre(); }

int ChartAxes::barAtX(int xPixel) const {
  const int count = bars ? static_cast<int>(bars->size()) : 0;
  // -1 tells anchorAt that there is no bar.
  if (count == 0) return -1;
  const int offset = xPixel - area.left;
  // Floor division, so points left of the area give negative slots: with pitch 5, offsets -1 and
  // -5 give -1 and offset -6 gives -2.
  const int position = offset >= 0 ? offset / pitch : -((-offset + pitch - 1) / pitch);
  return std::clamp(first + position, 0, count - 1);
}

std::optional<int> anchorBar(const ChartAxes& axes, const DrawingAnchor& anchor) {
  if (!axes.bars) return std::nullopt;
  const auto& bars = *axes.bars;
  // The bars must be in ascending time for the binary search; an anchor time between two bars
  // belongs to the later bar.
  auto it = std::lower_bound(bars.begin(), bars.end(), anchor.time,
                             [](const KBar& bar, std::int32_t time) { return bar.time < time; });
  if (it == bars.end()) return std::nullopt;
  return static_cast<int>(it - bars.begin());
}

std::optional<Point> anchorPoint(const ChartAxes& axes, const DrawingAnchor& anchor) {
  auto bar = anchorBar(axes, anchor);
  if (!bar || !axes.scale.usable()) return std::nullopt;
  // y uses the adjusted price: the stored price times that bar's factor.
  return Point{axes.x(*bar), axes.scale.y(anchor.price * axes.factor(*bar))};
}

DrawingAnchor anchorAt(const ChartAxes& axes, Point p) {
  const int bar = axes.barAtX(p.x);
  if (bar < 0) return {};
  // Dividing out the factor keeps the anchor in traded prices, which anchorPoint multiplies back.
  const double price = axes.scale.valueAt(p.y) / axes.factor(bar);
  return {(*axes.bars)[bar].time, std::round(price * kPricePrecision) / kPricePrecision};
}

std::optional<DrawingShape> drawingShape(const ChartDrawing& drawing, const ChartAxes& axes) {
  // A drawing whose anchor count does not fit its tool makes no shape.
  if (!axes.usable() || static_cast<int>(drawing.anchors.size()) != anchorCount(drawing.tool)) return std::nullopt;
  DrawingShape shape;
  std::vector<int> anchorBars;
  for (const DrawingAnchor& anchor : drawing.anchors) {
    auto bar = anchorBar(axes, anchor);
    auto point = anchorPoint(axes, anchor);
    // One anchor past the last bar drops the whole drawing.
    if (!bar || !point) return std::nullopt;
    anchorBars.push_back(*bar);
    shape.handles.push_back(*point);
  }
  const Rect& area = axes.area;
  const std::vector<Point>& p = shape.handles;
  auto addClipped = [&](Point a, Point b, double from, double to) {
    if (auto line = clipToArea(area, a, b, from, to)) shape.lines.push_back(*line);
  };
  // The adjusted price an anchor shows at.
  auto shownPrice = [&](int k) { return drawing.anchors[k].price * axes.factor(anchorBars[k]); };
  switch (drawing.tool) {
    case DrawingTool::Segment:
      // Ends on the same pixel are kept as a point, since clipToArea would drop them.
      if (p[0] == p[1]) shape.lines.push_back({p[0], p[1]});
      else addClipped(p[0], p[1], 0, 1);
      break;
    // A ray runs from the first anchor through the second to the area's edge; a line also runs
    // back past the first.
    case DrawingTool::Ray: addClipped(p[0], p[1], 0, inf()); break;
    case DrawingTool::Line: addClipped(p[0], p[1], -inf(), inf()); break;
    case DrawingTool::Horizontal:
      // The line spans the area's full width at the anchor's y, and its adjusted price is labelled
      // 50 pixels in from the right edge and 13 above the line.
      shape.lines.push_back({{area.left, p[0].y}, {area.right - 1, p[0].y}});
      shape.labels.push_back({{area.right - 50, p[0].y - kLabelRise}, priceText(shownPrice(0))});
      break;
    case DrawingTool::Channel: {
      addClipped(p[0], p[1], 0, 1);
      // The parallel through the third anchor, over the same bars.
      int shift = 0;
      // shift is how far the third anchor lies from the first line at its x, in whole pixels: for
      // p0 (0,100), p1 (10,80) and p2 (5,120), the line is at 90 there, so the shift is 30.
      if (p[1].x != p[0].x) shift = p[2].y - (p[0].y + (p[1].y - p[0].y) * (p[2].x - p[0].x) / (p[1].x - p[0].x));
      else shift = p[2].y - p[0].y;
      addClipped({p[0].x, p[0].y + shift}, {p[1].x, p[1].y + shift}, 0, 1);
      break;
    }
    case DrawingTool::Fibonacci: {
      // A level's price runs from the second anchor's price at level 0 to the first's at level 1:
      // from 10 and to 20 at level 0.618 give 20 - 10 * 0.618 = 13.82, labelled "61.8% 13.82".
      const double from = shownPrice(0), to = shownPrice(1);
      const int left = std::min(p[0].x, p[1].x);
      for (double level : kFibonacciLevels) {
        const double price = to + (from - to) * level;
        const int y = axes.scale.y(price);
        shape.lines.push_back({{left, y}, {area.right - 1, y}});
        char text[48];
        std::snprintf(text, sizeof text, "%.1f%% %.2f", level * 100, price);
        shape.labels.push_back({{left + 2, y - kLabelRise}, text});
      }
      break;
    }
    case DrawingTool::GoldenTime: {
      // Each ratio places a line distance * ratio bars after the first anchor: anchors 10 bars
      // apart with ratio 1.618 give the bar 16 after it. When both anchors share a bar, the loop
      // stops at the first nonzero ratio.
      const int distance = anchorBars[1] - anchorBars[0];
      for (double ratio : kGoldenTimeRatios) {
        if (distance == 0 && ratio != 0) break;
        const int x = axes.x(anchorBars[0] + static_cast<int>(std::lround(distance * ratio)));
        if (x < area.left || x >= area.right) continue;
        shape.lines.push_back({{x, area.top}, {x, area.bottom - 1}});
        char text[16];
        std::snprintf(text, sizeof text, "%g", ratio);
        shape.labels.push_back({{x + 2, area.top + 1}, text});
      }
      break;
    }
    case DrawingTool::Rectangle: {
      // The anchors are opposite corners; the other two corners take one anchor's x and the
      // other's y.
      const Point a = p[0], c = p[1], b{c.x, a.y}, d{a.x, c.y};
      shape.lines.insert(shape.lines.end(), {{a, b}, {b, c}, {c, d}, {d, a}});
      break;
    }
    case DrawingTool::ArrowUp: addArrow(shape, p[0], true); break;
    case DrawingTool::ArrowDown: addArrow(shape, p[0], false); break;
    // The text is centred vertically on its anchor and starts at the anchor's x.
    case DrawingTool::Text: shape.labels.push_back({{p[0].x, p[0].y - kTextHeight / 2}, drawing.text}); break;
  }
  return shape;
}

int handleAt(const DrawingShape& shape, Point p) {
  // Each handle reaches 5 pixels each way in a square; when two handles overlap, the first in
  // anchor order wins.
  for (std::size_t k = 0; k < shape.handles.size(); ++k)
    if (std::abs(shape.handles[k].x - p.x) <= kHandleReach && std::abs(shape.handles[k].y - p.y) <= kHandleReach)
      return static_cast<int>(k);
  return -1;
}

bool shapeHit(const DrawingShape& shape, Point p) {
  auto near = [&](const std::vector<std::pair<Point, Point>>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return distanceToSegment(p, line.first, line.second) <= kLineReach; });
  };
  // Lines and arrow rows use the 4-pixel distance; labels are hit inside a box of their estimated
  // width and 14 pixels high.
  if (near(shape.lines) || near(shape.fill)) return true;
  return std::any_of(shape.labels.begin(), shape.labels.end(), [&](const ShapeLabel& label) {
    const Rect box{label.at.x, label.at.y, label.at.x + textWidth(label.text), label.at.y + kTextHeight};
    return box.contains(p);
  });
}

}  // namespace ostrel
