#pragma once
// The bar pitches a chart zooms through, smallest to largest.
#include <span>

namespace ostrel {

std::span<const int> zoomLadder();
bool isOnZoomLadder(int barPitch);

// The next larger pitch (the largest stays); a pitch off the ladder resets to the default.
int zoomIn(int barPitch);
// The next smaller pitch (the smallest stays); a pitch off the ladder resets to the default.
int zoomOut(int barPitch);

}  // namespace ostrel
