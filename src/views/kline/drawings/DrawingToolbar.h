#pragma once
// The drawing toolbar: a row of tool buttons along the top of the bars' area, one per tool.
#include <optional>

#include "gfx/Geometry.h"
#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {

inline constexpr int kToolButtonWidth = 50;
inline constexpr int kToolButtonHeight = 18;

// The button of a tool below the top-left corner of the bars' area.
Rect toolButtonRect(Rect barsArea, DrawingTool tool);
// The tool whose button holds p.
std::optional<DrawingTool> toolButtonAt(Rect barsArea, Point p);

}  // namespace ostrel
