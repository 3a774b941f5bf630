#pragma once
// Where a bar sits in a chart that draws one slot per bar: the slot of visible position k
// starts at the drawing area's left + k * barPitch and is barPitch wide; the candle body
// starts at the slot start and is narrower, so neighbouring candles keep a gap.
#include "gfx/Geometry.h"

namespace ostrel {

inline constexpr int kDefaultBarPitch = 10;

// Body width for a pitch; a pitch off the zoom ladder takes the width of the nearest
// ladder pitch below it (1 for anything below 1).
int candleBodyWidth(int barPitch);

struct BarSlot {
  int x0 = 0;         // slot start
  int pitch = kDefaultBarPitch;
  int bodyWidth = 0;  // the candle body spans x0 .. x0 + bodyWidth

  int right() const { return x0 + pitch; }
  int bodyRight() const { return x0 + bodyWidth; }
  int centre() const { return x0 + bodyWidth / 2; }
};

BarSlot barSlot(int areaLeft, int position, int barPitch);

}  // namespace ostrel
