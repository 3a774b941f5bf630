/*
 * Moves a bar pitch one step along a fixed ascending list of allowed pitches. A pitch is found
 * only by exact match, so one not in the list resets to the default pitch. Zooming stops at both
 * ends: 43 zoomed in stays 43 and 1 zoomed out stays 1, while 13 zoomed in gives 15 and 3 gives
 * the default.
 */
#include "views/kline/ZoomLadder.h"

#include <algorithm>

#include "views/common/BarGeometry.h"

namespace ostrel {
namespace {

constexpr int kLadder[] = {1, 2, 4, 5, 6, 7, 9, 10, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 39, 43};
constexpr int kSteps = static_cast<int>(std::size(kLadder));

// Gives the position of the exact pitch in the ladder, or -1 when the pitch is not in it.
int ladderIndex(int barPitch) {
  const int* hit = std::find(std::begin(kLadder), std::end(kLadder), barPitch);
  return hit == std::end(kLadder) ? -1 : static_cast<int>(hit - std::begin(kLadder));
}

}  // namespace

std::span<const int> zoomLadder() { return kLadder; }

bool isOnZoomLadder(int barPitch) { return ladderIndex(barPitch) >= 0; }

int zoomIn(int barPitch) {
  int index = ladderIndex(barPitch);
  if (index < 0) return kDefaultBarPitch;
  return kLadder[std::min(index + 1, kSteps - 1)];
}

int zoomOut(int barPitch) {
  int index = ladderIndex(barPitch);
  if (index < 0) return kDefaultBarPitch;
  return kLadder[std::max(index - 1, 0)];
}

}  // namespace ostrel
