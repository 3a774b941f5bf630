#pragma once
// The horizontal value grid of a chart area: a frame, a dotted line under the top strip,
// and dotted lines at round values with their labels left of the area.
#include <vector>

#include "gfx/Canvas.h"

namespace ostrel {

// The base grid step for a value range; 0 when the range is too large for a grid.
double niceGridStep(double range);

struct GridLine {
  int y = 0;
  double value = 0;
};

struct ValueGridLayout {
  bool framed = false;    // the frame and the top-strip line are drawn
  bool complete = false;  // value lines were laid out (false also for an empty range)
  double step = 0;        // value step between lines after the spacing adjustment
  double spacing = 0;     // pixels per step
  int decimals = 0;       // decimals of the labels
  std::vector<GridLine> lines;
};

ValueGridLayout valueGridLayout(Rect area, int topStrip, int bottomStrip, double lower, double upper, int decimals);

// Draws the grid with its labels in label; false when no value lines could be laid out
// (nothing drawn, or only the frame for an empty range), so that callers can skip what
// depends on the scale.
bool drawValueGrid(Canvas& canvas, Rect area, int topStrip, int bottomStrip, double lower, double upper,
                   int decimals, Color label);

}  // namespace ostrel
