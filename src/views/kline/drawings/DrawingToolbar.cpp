/*
 * Lays the tool buttons out left to right by tool number, 2 pixels in from the bars' area corner,
 * and finds the button under a point.
 */
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {
namespace {

constexpr int kToolbarInset = 2;

}  // namespace

Rect toolButtonRect(Rect barsArea, DrawingTool tool) {
  // Example: tool 2 starts 2 + 2 * 50 = 102 pixels in, and its right edge stops one pixel short of
  // the next button.
  const int left = barsArea.left + kToolbarInset + static_cast<int>(tool) * kToolButtonWidth;
  const int top = barsArea.top + kToolbarInset;
  return {left, top, left + kToolButtonWidth - 1, top + kToolButtonHeight};
}

std::optional<DrawingTool> toolButtonAt(Rect barsArea, Point p) {
  for (int k = 0; k < kDrawingToolCount; ++k) {
    const auto tool = static_cast<DrawingTool>(k);
    if (toolButtonRect(barsArea, tool).contains(p)) return tool;
  }
  return std::nullopt;
}

}  // namespace ostrel
