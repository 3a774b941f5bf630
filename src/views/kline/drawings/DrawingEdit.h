#pragma once
// What the user is doing with drawings: the toolbar, the tool in hand, the selected drawing
// and a drawing being placed or dragged. Indices are into the stock's DrawingList.
#include <optional>
#include <vector>

#include "gfx/Geometry.h"
#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {

struct DrawingEdit {
  bool toolbarShown = false;
  std::optional<DrawingTool> tool;  // the tool in hand: the next press places a drawing
  int selected = -1;
  int placing = -1;     // the drawing whose last anchor follows the pointer
  int dragHandle = -1;  // the anchor of the selected drawing being dragged
  bool dragBody = false;
  bool dragMoved = false;  // the drag has changed the drawing (and recorded the change)
  Point dragFrom;                        // where a body drag started
  std::vector<DrawingAnchor> dragAnchors;  // the anchors when it started

  bool dragging() const { return dragHandle >= 0 || dragBody; }
};

}  // namespace ostrel
