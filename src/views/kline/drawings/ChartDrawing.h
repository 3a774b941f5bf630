#pragma once
// A drawing a user puts on the K-line chart: a tool, its anchors and its look. Anchors are
// (bar time, traded price), never pixels, so that a drawing stays on its bars through zoom,
// scrolling and resizing and on its prices through a change of adjustment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Canvas.h"
#include "market/MarketTypes.h"

namespace ostrel {

enum class DrawingTool {
  Segment,
  Ray,
  Line,
  Horizontal,
  Channel,     // a line and its parallel through a third anchor
  Fibonacci,   // retracement levels between two prices
  GoldenTime,  // vertical lines at golden-ratio multiples of a bar distance
  Rectangle,
  ArrowUp,
  ArrowDown,
  Text,
};
inline constexpr int kDrawingToolCount = 11;

// Daily drawings show on the daily and longer periods, minute drawings on the minute periods:
// each family's bar times are of its own kind.
enum class DrawingFamily { Daily, Minute };
DrawingFamily drawingFamily(KPeriod period);

struct DrawingAnchor {
  std::int32_t time = 0;  // the time of the bar it was placed on
  double price = 0;       // as traded, whatever adjustment the chart showed
  friend bool operator==(const DrawingAnchor&, const DrawingAnchor&) = default;
};

struct ChartDrawing {
  DrawingTool tool = DrawingTool::Segment;
  DrawingFamily family = DrawingFamily::Daily;
  std::vector<DrawingAnchor> anchors;
  Color color{255, 255, 0};
  LineStyle style = LineStyle::Solid;
  int width = 1;
  std::string text;  // UTF-8, the text note's only
  friend bool operator==(const ChartDrawing&, const ChartDrawing&) = default;
};

// How many anchors a finished drawing of the tool has.
int anchorCount(DrawingTool tool);
// The tool's word in the drawing file, and back.
std::string_view toolKey(DrawingTool tool);
std::optional<DrawingTool> toolOfKey(std::string_view key);
// The tool's caption on the drawing toolbar.
std::string_view toolCaption(DrawingTool tool);

// The retracement levels, as fractions of the move from the second anchor back to the first.
inline constexpr double kFibonacciLevels[] = {0, 0.236, 0.382, 0.5, 0.618, 1};
// The golden-ratio time lines, as multiples of the bar distance between the two anchors.
inline constexpr double kGoldenTimeRatios[] = {0, 0.382, 0.618, 1, 1.618, 2.618, 4.236};

// The colours offered for a drawing, in menu order.
struct DrawingColour {
  const char* name;
  Color color;
};
inline constexpr DrawingColour kDrawingColours[] = {
    {"黄色", {255, 255, 0}}, {"白色", {255, 255, 255}}, {"红色", {255, 60, 60}},
    {"绿色", {0, 230, 0}},   {"青色", {0, 230, 230}},   {"紫色", {255, 0, 255}},
};

// The line looks offered for a drawing, in menu order.
struct DrawingLineLook {
  const char* name;
  LineStyle style;
  int width;
};
inline constexpr DrawingLineLook kDrawingLineLooks[] = {
    {"实线", LineStyle::Solid, 1},
    {"点线", LineStyle::Dotted, 1},
    {"粗线", LineStyle::Solid, 2},
};

}  // namespace ostrel
